// Decoding of the embedded RIFF WAVE sounds. SDL's reader needs no audio
// device, skips chunks other than the data chunk and accepts a format chunk
// longer than 16 bytes.
#include <SDL.h>

#include "platform/image.h"

namespace zo {

std::optional<DecodedSound> DecodeWav(std::span<const std::uint8_t> wav) {
  if (wav.empty()) return std::nullopt;
  SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
  if (!rw) return std::nullopt;
  SDL_AudioSpec spec{};
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length)) return std::nullopt;

  DecodedSound sound;
  sound.rate = spec.freq;
  sound.bitsPerSample = SDL_AUDIO_BITSIZE(spec.format);
  sound.channels = spec.channels;
  const std::uint32_t frameBytes = static_cast<std::uint32_t>(sound.bitsPerSample / 8) * spec.channels;
  sound.sampleCount = frameBytes ? length / frameBytes : 0;
  sound.data.assign(buffer, buffer + length);
  SDL_FreeWAV(buffer);
  return sound;
}

}  // namespace zo
