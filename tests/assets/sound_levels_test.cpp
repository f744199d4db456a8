// How loud the built-in sounds are, measured as a player hears them: the
// RMS level of the whole generated file in dB below full scale. The player's
// own shot and an invader hit must be about as loud as the march notes, so
// that the player's actions are not lost under the march.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "assets/embedded.h"
#include "platform/image/image.h"

namespace zo {
namespace {

// RMS level of the decoded samples, in dB relative to full scale.
double RmsDecibels(std::string_view name) {
  for (const EmbeddedFile& file : EmbeddedFiles()) {
    if (file.name != name) continue;
    const std::optional<DecodedSound> sound = DecodeWav(file.bytes);
    if (!sound || sound->sampleCount == 0) break;
    double sum = 0.0;
    for (std::uint32_t i = 0; i < sound->sampleCount; ++i) {
      double value = 0.0;
      if (sound->bitsPerSample == 8) {
        value = (sound->data[i] - 128) / 128.0;
      } else {
        const auto low = sound->data[2 * i];
        const auto high = sound->data[2 * i + 1];
        value = static_cast<std::int16_t>(low | (high << 8)) / 32768.0;
      }
      sum += value * value;
    }
    return 10.0 * std::log10(sum / sound->sampleCount);
  }
  ADD_FAILURE() << "no sound " << name;
  return -1000.0;
}

TEST(SoundLevels, TheShotAndTheInvaderHitAreWithinThreeDecibelsOfEveryMarchNote) {
  for (const char* action : {"sfx/shoot.wav", "sfx/invshot.wav"}) {
    const double level = RmsDecibels(action);
    for (const char* note : {"sfx/1.wav", "sfx/2.wav", "sfx/3.wav", "sfx/4.wav"}) {
      const double march = RmsDecibels(note);
      EXPECT_LE(std::abs(level - march), 3.0) << action << " " << level << " dBFS, " << note << " " << march << " dBFS";
    }
  }
}

}  // namespace
}  // namespace zo
