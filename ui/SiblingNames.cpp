/*
 * Shortens a name so that the part setting it apart from its siblings stays readable. CommonEndsOf
 * counts the characters all names share at each end, and ElideApart uses those counts to cut there
 * first. Widths are measured in pixels with the font metrics passed in.
 */
#include "SiblingNames.h"

#include <algorithm>

#include <QFontMetrics>

namespace velmaris {
namespace {

const QChar kEllipsis(0x2026);

// The longest start (or end) of `text` that fits `room` pixels.
QString Fitting(const QString& text, bool start, int room, const QFontMetrics& metrics) {
  qsizetype count = text.size();
  const auto piece = [&] { return start ? text.left(count) : text.right(count); };
  while (count > 0 && metrics.horizontalAdvance(piece()) > room) --count;
  return piece();
}

}  // namespace

CommonEnds CommonEndsOf(const QStringList& names) {
  CommonEnds common;
  // A lone name would agree with itself throughout and leave no middle.
  if (names.size() < 2) return common;
  qsizetype shortest = names.front().size();
  for (const QString& name : names) shortest = std::min(shortest, name.size());
  const auto allAgree = [&names](auto at) {
    return std::all_of(names.begin(), names.end(),
                       [&](const QString& name) { return at(name) == at(names.front()); });
  };
  while (common.start < shortest && allAgree([&](const QString& n) { return n[common.start]; })) ++common.start;
  // Start and end together may not exceed the shortest name, or they would overlap: "aa" and "aaa"
  // give start 2, end 0. For "take_01_left" and "take_02_left" it is 6 and 5, leaving "1" and "2".
  while (common.start + common.end < shortest &&
         allAgree([&](const QString& n) { return n[n.size() - 1 - common.end]; })) {
    ++common.end;
  }
  return common;
}

QString ElideApart(const QString& name, CommonEnds common, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(name) <= width) return name;
  const qsizetype middleLength = name.size() - common.start - common.end;
  const QString middle = name.mid(common.start, middleLength);
  const int core = metrics.horizontalAdvance(QString(kEllipsis) + middle + kEllipsis);
  // Without a distinct middle, a shared end or room for the middle between two ellipses, ordinary
  // middle elision has to do.
  if (middleLength <= 0 || common.start + common.end == 0 || core > width) {
    return metrics.elidedText(name, Qt::ElideMiddle, width);
  }
  // The room left goes to the common start and end alike; what one does not need, the other gets.
  const QString start = name.left(common.start);
  const QString end = name.right(common.end);
  const int spare = width - core;
  // With 100 pixels spare, an end needing 30 keeps 30 and the start may use 70. If instead the
  // start needs only 20 and the end 90, the second fitting raises the end's limit from 50 to 80.
  const QString endKept = Fitting(end, false, spare / 2, metrics);
  const QString startKept = Fitting(start, true, spare - metrics.horizontalAdvance(endKept), metrics);
  const QString endAgain = Fitting(end, false, spare - metrics.horizontalAdvance(startKept), metrics);
  QString shown = startKept + (startKept.size() < start.size() ? QString(kEllipsis) : QString()) + middle +
                  (endAgain.size() < end.size() ? QString(kEllipsis) : QString()) + endAgain;
  // Kerning across the joins may add a pixel.
  while (metrics.horizontalAdvance(shown) > width && !shown.isEmpty()) shown.remove(0, 1);
  return shown;
}

}  // namespace velmaris
