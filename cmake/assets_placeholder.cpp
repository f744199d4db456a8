/*
 * Defines an empty embedded-file list and all-zero font glyphs.
 */
#include "assets/embedded.h"
#include "assets/font.h"

namespace zo {
std::span<const EmbeddedFile> EmbeddedFiles() { return {}; }
const std::uint8_t kFontGlyphs[96][16] = {};
}  // namespace zo
