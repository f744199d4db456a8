#pragma once
// SDL's own BMP and RIFF WAVE readers, for comparing our readers with them.
#include <cstdint>
#include <optional>
#include <span>

#include "platform/image/bmp_decode.h"
#include "platform/image/image.h"

namespace zo {

std::optional<DecodedBmp> SdlDecodeBmp(std::span<const std::uint8_t> bmp);
std::optional<DecodedSound> SdlDecodeWav(std::span<const std::uint8_t> wav);

}  // namespace zo
