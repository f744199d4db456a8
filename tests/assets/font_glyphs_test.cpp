// The built-in 8 x 16 font.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "assets/font.h"

namespace zo {
namespace {

// The index is not checked, so c must lie in [kFirstGlyph, kFirstGlyph + kGlyphCount).
const std::uint8_t* Glyph(char c) { return kFontGlyphs[static_cast<unsigned char>(c) - kFirstGlyph]; }

TEST(FontGlyphs, CapitalsDigitsAndPunctuationSitInColumnsOneToSevenRowsTwoToTen) {
  for (int code = kFirstGlyph; code < kFirstGlyph + kGlyphCount; ++code) {
    const char c = static_cast<char>(code);
    const std::uint8_t* rows = Glyph(c);
    for (int row = 0; row < kGlyphHeight; ++row) {
      // Bit 0x80 is column 0, the leftmost, so every glyph leaves that column blank.
      EXPECT_EQ(rows[row] & 0x80, 0) << "'" << c << "' column 0, row " << row;
    }
    if (c >= 'a' && c <= 'z') continue;  // lower case may descend
    // Outside lower case, rows 0, 1 and 11 to 15 must be empty.
    for (int row : {0, 1, 11, 12, 13, 14, 15}) {
      if (c == 'Q' && row == 11) continue;  // the tail
      EXPECT_EQ(rows[row], 0) << "'" << c << "' row " << row;
    }
  }
}

TEST(FontGlyphs, EveryPrintableCharacterIsDrawnAndDistinct) {
  std::set<std::vector<std::uint8_t>> seen;
  for (int code = kFirstGlyph; code < kFirstGlyph + kGlyphCount; ++code) {
    const std::uint8_t* rows = kFontGlyphs[code - kFirstGlyph];
    const std::vector<std::uint8_t> glyph(rows, rows + kGlyphHeight);
    const bool blank = std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t r) { return r == 0; });
    // The space is the only glyph allowed to have all rows zero.
    EXPECT_EQ(blank, code == ' ') << "code " << code;
    // set::insert reports false in .second for a duplicate, so two characters with identical rows
    // fail here.
    EXPECT_TRUE(seen.insert(glyph).second) << "code " << code << " repeats another glyph";
  }
  // Q's tail is the one mark below row 10 among the capitals.
  EXPECT_NE(Glyph('Q')[11], 0);
}

}  // namespace
}  // namespace zo
