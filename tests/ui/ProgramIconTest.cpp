/*
 * Reads the program's picture back pixel by pixel and checks its size, opacity, colours and
 * bevelled corners, then that ProgramIcon() yields an icon at all.
 */
#include "ProgramIcon.h"

#include <set>

#include <gtest/gtest.h>

#include <QImage>

namespace velmaris {
namespace {

TEST(ProgramIcon, IsA32By32PictureInTheSixteenStandardColours) {
  const std::set<QRgb> standard = {
      qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
      qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
      qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
      qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
  };
  const QImage image = ProgramPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  // A wrong size ends the test here, because the corner check below reads pixel (31, 31), which a
  // smaller picture does not have.
  ASSERT_EQ(image.size(), QSize(32, 32));
  std::set<QRgb> used;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      EXPECT_EQ(qAlpha(pixel), 255) << x << "," << y;
      // qRgb() gives fully opaque values, so the alpha is forced to 255 before the colour is
      // stored. A translucent pixel fails the check above and is still judged here by its colour
      // alone.
      used.insert(pixel | 0xff000000u);
    }
  }
  for (const QRgb colour : used) EXPECT_TRUE(standard.count(colour)) << std::hex << colour;
  // Frame, bevel edge, shadow, screen, grid and wave.
  for (const QRgb colour :
       {qRgb(192, 192, 192), qRgb(255, 255, 255), qRgb(128, 128, 128), qRgb(0, 0, 0), qRgb(0, 128, 0)}) {
    EXPECT_TRUE(used.count(colour)) << std::hex << colour;
  }
  // The bevel: a lit top-left corner and a shadowed bottom-right one.
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(31, 31), qRgb(128, 128, 128));
  EXPECT_FALSE(ProgramIcon().isNull());
}

}  // namespace
}  // namespace velmaris
