#pragma once
// Our own readers of uncompressed BMP pictures (4, 8, 24 and 32 bits per
// pixel) and RIFF WAVE sounds (8 and 16 bit PCM), for the browser build,
// which has no SDL. They give the same pixels and samples as SDL's readers
// for every embedded file (a native test compares the two).
#include <cstdint>
#include <optional>
#include <span>

#include "platform/bmp_decode.h"
#include "platform/image.h"

namespace zo {

std::optional<DecodedBmp> ReadPlainBmp(std::span<const std::uint8_t> bmp);
std::optional<DecodedSound> ReadPlainWav(std::span<const std::uint8_t> wav);

}  // namespace zo
