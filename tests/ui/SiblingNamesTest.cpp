// Folder names cut so that what tells siblings apart stays.

#include <gtest/gtest.h>

#include <QFontMetrics>

#include "SiblingNames.h"
#include "WindowFont.h"

namespace velmaris {
namespace {

TEST(SiblingNames, CommonEndsNeverOverlapInTheShortestName) {
  const struct {
    QStringList names;
    qsizetype start;
    qsizetype end;
  } cases[] = {
      {{}, 0, 0},
      {{"alone"}, 0, 0},
      {{"take 1.wav", "take 2.wav", "take 10.wav"}, 5, 4},
      // All of "ab" is a common start: nothing of it is left for a common end.
      {{"ab", "abab"}, 2, 0},
      {{"x1y", "x22y"}, 1, 1},
      {{"left", "right"}, 0, 1},
  };
  for (const auto& c : cases) {
    const CommonEnds common = CommonEndsOf(c.names);
    EXPECT_EQ(common.start, c.start) << c.names.join(',').toStdString();
    EXPECT_EQ(common.end, c.end) << c.names.join(',').toStdString();
  }
}

TEST(SiblingNames, TheCommonStartAndEndGiveWayBeforeTheDifferingMiddle) {
  const QFontMetrics metrics(WindowFont(8.25, true));
  const QStringList names{"sub folder of a long common start 7 and of a long common end",
                          "sub folder of a long common start 12 and of a long common end"};
  const CommonEnds common = CommonEndsOf(names);
  ASSERT_EQ(common.start, 34);
  for (const int width : {60, 120, 200}) {
    const QString a = ElideApart(names[0], common, metrics, width);
    const QString b = ElideApart(names[1], common, metrics, width);
    EXPECT_LE(metrics.horizontalAdvance(a), width) << a.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(b), width) << b.toStdString();
    EXPECT_TRUE(a.contains(QStringLiteral("\u20267\u2026"))) << a.toStdString();
    EXPECT_TRUE(b.contains(QStringLiteral("\u202612\u2026"))) << b.toStdString();
  }
  // Where it fits, the name stays whole; with no siblings, or no room even for the middle, the
  // name is cut in its middle.
  const int whole = metrics.horizontalAdvance(names[0]);
  EXPECT_EQ(ElideApart(names[0], common, metrics, whole), names[0]);
  EXPECT_EQ(ElideApart(names[0], {}, metrics, 120), metrics.elidedText(names[0], Qt::ElideMiddle, 120));
  const int tiny = metrics.horizontalAdvance(QStringLiteral("\u20267\u2026")) - 1;
  EXPECT_EQ(ElideApart(names[0], common, metrics, tiny), metrics.elidedText(names[0], Qt::ElideMiddle, tiny));
}

}  // namespace
}  // namespace velmaris
