#pragma once

// Opening the files a manifest names, each beneath the copy folder held open: a path that is
// absolute, goes through "..", or follows a link out of the folder is refused, never opened.
// The kernel's openat2 with RESOLVE_BENEATH does it; where it is missing, each part is opened by
// hand without following any link (a link that stays inside is then refused too).

#include <string>

namespace velmaris::cli {

enum class BeneathWay { Kernel, ByHand };

enum class BeneathOutcome {
  Opened,
  Missing,  // no such file
  Refused,  // outside the folder, through a link the way does not follow, or not a regular file
  Failed,   // any other error of the system
};

struct BeneathFile {
  BeneathOutcome outcome = BeneathOutcome::Failed;
  int fd = -1;         // read-only, close-on-exec, a regular file; the caller closes it
  std::string reason;  // where not opened
};

// `path` relative to the open folder `folder`. The kernel's way falls back to the one by hand
// where the kernel has no openat2.
BeneathFile OpenBeneath(int folder, const std::string& path, BeneathWay way = BeneathWay::Kernel);

}  // namespace velmaris::cli
