#pragma once
// The built-in 8 x 16 fixed-pitch font: glyphs for character codes 32..127.
// kFontGlyphs[c - 32][row] holds one row; bit 7 is column 0 (the leftmost).
#include <cstdint>

namespace zo {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;
inline constexpr int kFirstGlyph = 32;
inline constexpr int kGlyphCount = 96;

extern const std::uint8_t kFontGlyphs[kGlyphCount][kGlyphHeight];

}  // namespace zo
