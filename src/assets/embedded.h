#pragma once
// The files built into the program: 18 images and 10 sounds, generated at
// build time from the art and the generators in tools/.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zo {

struct EmbeddedFile {
  std::string_view name;  // "gfx/base.bmp", "sfx/ufo.wav", ...
  std::span<const std::uint8_t> bytes;
};

// All embedded files, in catalogue order (images first, then sounds).
std::span<const EmbeddedFile> EmbeddedFiles();

}  // namespace zo
