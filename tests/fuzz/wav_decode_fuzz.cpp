// WAVE bytes of any kind through the sound decoder and the runner's sound
// loader (which times each sound from its decoded length).
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/headless_platform.h"
#include "platform/image.h"
#include "platform/plain_decoders.h"

// The headers can ask for any size. As on a real machine, an absurd
// request fails instead of ending the run: the decoder must take the failure.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=64"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> wav(data, size);
  // SDL's reader (the desktop's) and our own (the browser's).
  for (const auto& sound : {zo::DecodeWav(wav), zo::ReadPlainWav(wav)}) {
    if (!sound) continue;
    const std::uint64_t frameBytes =
        static_cast<std::uint64_t>(sound->bitsPerSample / 8) * static_cast<std::uint64_t>(sound->channels);
    if (sound->rate <= 0 || sound->channels <= 0 || frameBytes * sound->sampleCount > sound->data.size()) {
      std::abort();
    }
  }
  zo::HeadlessPlatform platform(".", {});
  const int handle = platform.LoadSound("sfx/fuzz.wav", wav, size % 2 == 0);
  if (handle != 0) std::abort();
  platform.ReserveChannel();
  if (platform.PlaySound(handle, -1) < 1) std::abort();
  platform.StopChannel(1);
  return 0;
}
