#include "run/ObserverFeed.h"

#include <algorithm>

#include "input/riff/ChunkLayout.h"

namespace velmaris {

namespace {

// Where the reading found sample data to hash: the canonical one always (the bytes from 44 to the
// end of the file, none for a shorter file), the chunks' where there is a data chunk.
bool LocatesData(const AnalysisRun& analysis, int n) {
  if (!analysis.chunkReading(n)) return true;
  if (analysis.decoded(n)) return analysis.decoded(n)->formatUsable;
  const std::vector<LayoutFault>& faults = analysis.result.files(n).layout.faults;
  return std::none_of(faults.begin(), faults.end(),
                      [](const LayoutFault& fault) { return fault.name == layout_fault::kDataMissing; });
}

}  // namespace

// What the comparison left unread is read here, after the unread bytes were counted. A file
// whose data could not be read to the end gets no End.
void FeedObserver(AnalysisRun& analysis) {
  for (int n : {1, 2}) {
    if (!LocatesData(analysis, n)) continue;
    if (!analysis.tapped(n)) analysis.PositionAtData(n);
    if (analysis.File(n).DrainTap()) analysis.plugIns.observer->End(n);
  }
}

}  // namespace velmaris
