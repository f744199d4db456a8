// WAVE bytes of any kind through the sound decoder and the mixing channels'
// loader (which times each sound from its decoded length).
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/headless/headless_platform.h"
#include "platform/image/image.h"
#include "program/sound_channels.h"

// The headers can ask for any size. As on a real machine, an absurd
// request fails instead of ending the run: the decoder must take the failure.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=64"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> wav(data, size);
  if (const auto sound = zo::DecodeWav(wav)) {
    const std::uint64_t frameBytes =
        static_cast<std::uint64_t>(sound->bitsPerSample / 8) * static_cast<std::uint64_t>(sound->channels);
    if (sound->rate <= 0 || sound->channels <= 0 || frameBytes * sound->sampleCount > sound->data.size()) {
      std::abort();
    }
  }
  zo::HeadlessPlatform platform;
  const std::int64_t clock = 0;
  zo::SoundChannels channels(platform, clock);
  const int handle = channels.Load("sfx/fuzz.wav", wav, size % 2 == 0);
  if (handle != 0) std::abort();
  channels.Reserve();
  if (channels.Play(handle) < 1) std::abort();
  channels.Stop(1);
  return 0;
}
