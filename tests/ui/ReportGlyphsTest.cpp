// Every character a report line can hold is drawn as a glyph of its own, never as a font's
// missing-glyph box: the report's font or a fallback font has it.

#include <string>

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QTextLayout>

#include "AppState.h"
#include "FakeSeams.h"
#include "WindowFont.h"
#include "frmMain.h"
#include "input/riff/HeaderChecks.h"

namespace velmaris {
namespace {

// The glyphs that draw `text` in `font`, each with the font that has it.
QList<QGlyphRun> GlyphsOf(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  return layout.glyphRuns();
}

QImage PixelsOf(const QRawFont& font, quint32 glyph) {
  return font.alphaMapForGlyph(glyph, QRawFont::PixelAntialiasing);
}

// What is wrong with how `font` draws `character`; empty where it draws a glyph of its own.
std::string MissingGlyph(const QString& character, const QFont& font) {
  const QList<QGlyphRun> runs = GlyphsOf(character, font);
  if (runs.isEmpty()) return "no glyph at all";
  for (const QGlyphRun& run : runs) {
    const QRawFont raw = run.rawFont();
    const QImage missing = PixelsOf(raw, 0);
    for (const quint32 glyph : run.glyphIndexes()) {
      const std::string where = " (" + raw.familyName().toStdString() + ")";
      if (glyph == 0) return "the missing glyph" + where;
      if (raw.pathForGlyph(glyph).isEmpty()) return "an empty glyph" + where;
      if (PixelsOf(raw, glyph) == missing) return "the missing glyph's pixels" + where;
    }
  }
  return {};
}

class ReportGlyphsTest : public ::testing::Test {
 protected:
  AppState state;
  testing::FakeSeams fake;
  frmMain window{state, fake.seams()};
};

TEST_F(ReportGlyphsTest, EveryCharacterOfAHeaderFieldIsDrawnAsAGlyph) {
  const QFont font = window.txtOut()->font();
  // The control pictures first, as the report line of a field full of control bytes shows them.
  QString line = QStringLiteral("Error in File 2 (data missing): ");
  for (int byte = 0; byte < 0x20; ++byte) line += QChar(0x2400 + byte);
  for (const QChar c : line) {
    if (c.isSpace()) continue;
    EXPECT_EQ(MissingGlyph(c, font), "") << "U+" << std::hex << static_cast<int>(c.unicode());
  }
  for (int byte = 0x20; byte < 0x100; ++byte) {
    const char field[1] = {static_cast<char>(byte)};
    const QString character = QString::fromStdString(HeaderFieldText(field, 1));
    // Spaces and the soft hyphen draw nothing by right.
    if (character.front().isSpace() || character.front().category() == QChar::Other_Format) continue;
    EXPECT_EQ(MissingGlyph(character, font), "") << "byte 0x" << std::hex << byte;
  }
}

TEST_F(ReportGlyphsTest, TheFallbackLeavesTheMetricsOfTheReportsOwnFont) {
  const QFont font = window.txtOut()->font();
  const QFontMetricsF own(font);
  const QFontMetricsF plain(WindowFont(9.75));
  EXPECT_EQ(own.height(), plain.height());
  EXPECT_EQ(own.ascent(), plain.ascent());
  EXPECT_EQ(own.lineSpacing(), plain.lineSpacing());
  const QString text = QStringLiteral("Error in File 2 (data missing): 0123456789 WAVEfmt data");
  EXPECT_EQ(own.horizontalAdvance(text), plain.horizontalAdvance(text));
  // The report's own font draws what it has itself.
  for (const QGlyphRun& run : GlyphsOf(text, font)) {
    EXPECT_EQ(run.rawFont().familyName(), QStringLiteral("Liberation Sans"));
  }
}

}  // namespace
}  // namespace velmaris
