#pragma once
// Decoding of a whole BMP picture into 0xAARRGGBB pixels (alpha 255), by our
// own reader in every build (plain_decoders.cpp).
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zo {

struct DecodedBmp {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // rows top down, no padding
};

// Empty optional when the bytes are no BMP the decoder reads.
std::optional<DecodedBmp> DecodeBmp(std::span<const std::uint8_t> bmp);

}  // namespace zo
