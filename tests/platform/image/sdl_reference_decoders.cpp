// SDL's BMP and RIFF WAVE readers: the reference our own readers are held
// to, in the tests only. The WAVE reader needs no audio device, skips chunks
// other than the data chunk and accepts a format chunk longer than 16 bytes.
#include <SDL.h>

#include <cstring>

#include "sdl_reference_decoders.h"

namespace zo {

std::optional<DecodedBmp> SdlDecodeBmp(std::span<const std::uint8_t> bmp) {
  if (bmp.empty()) return std::nullopt;
  SDL_RWops* rw = SDL_RWFromConstMem(bmp.data(), static_cast<int>(bmp.size()));
  if (!rw) return std::nullopt;
  SDL_Surface* loaded = SDL_LoadBMP_RW(rw, 1);
  if (!loaded) return std::nullopt;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!argb) return std::nullopt;

  DecodedBmp picture;
  picture.width = argb->w;
  picture.height = argb->h;
  picture.pixels.resize(static_cast<std::size_t>(argb->w) * static_cast<std::size_t>(argb->h));
  SDL_LockSurface(argb);
  const auto* source = static_cast<const std::uint8_t*>(argb->pixels);
  for (int y = 0; y < argb->h; ++y) {
    std::memcpy(picture.pixels.data() + static_cast<std::size_t>(y) * argb->w,
                source + static_cast<std::size_t>(y) * argb->pitch,
                static_cast<std::size_t>(argb->w) * sizeof(std::uint32_t));
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  return picture;
}

std::optional<DecodedSound> SdlDecodeWav(std::span<const std::uint8_t> wav) {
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
