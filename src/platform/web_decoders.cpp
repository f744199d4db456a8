// The browser's decoders of the embedded pictures and sounds: our own
// readers, as the browser build has no SDL.
#include "platform/plain_decoders.h"

namespace zo {

std::optional<DecodedBmp> DecodeBmp(std::span<const std::uint8_t> bmp) { return ReadPlainBmp(bmp); }

std::optional<DecodedSound> DecodeWav(std::span<const std::uint8_t> wav) { return ReadPlainWav(wav); }

}  // namespace zo
