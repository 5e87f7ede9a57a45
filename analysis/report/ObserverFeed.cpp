#include <algorithm>

#include "report/AnalysisSteps.h"
#include "wav/ChunkLayout.h"

namespace velmaris {

namespace {

// Where the reading found sample data to hash: the window's always (the bytes from 44 to the
// end of the file, none for a shorter file), the chunks' where there is a data chunk.
bool LocatesData(const AnalysisPair& pair, int n) {
  if (!pair.chunkReading(n)) return true;
  const std::vector<LayoutFault>& faults = pair.result.files(n).layout.faults;
  return std::none_of(faults.begin(), faults.end(),
                      [](const LayoutFault& fault) { return fault.name == layout_fault::kDataMissing; });
}

}  // namespace

// What the comparison left unread is read here, after the unread bytes were counted. A file
// whose data could not be read to the end gets no End.
void FeedObserver(AnalysisPair& pair) {
  for (int n : {1, 2}) {
    if (!LocatesData(pair, n)) continue;
    if (!pair.tapped(n)) pair.PositionAtData(n);
    if (pair.File(n).DrainTap()) pair.options.observer->End(n);
  }
}

}  // namespace velmaris
