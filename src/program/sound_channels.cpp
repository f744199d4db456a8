/*
 * Keeps one record per loaded sound and one per channel, so that the choice of channel depends
 * only on the frame clock. Load stores each sound's name, loop flag, platform handle and length in
 * milliseconds. Play picks or takes a channel, marks it busy until now plus that length, logs the
 * start and passes it to the platform. Stop clears the channel and logs it.
 */
#include "program/sound_channels.h"

#include "platform/image/image.h"
#include "platform/platform.h"

namespace zo {

SoundChannels::SoundChannels(Platform& platform, const std::int64_t& clockMs)
    : platform_(platform), clockMs_(clockMs), channels_(kSoundChannels) {}

int SoundChannels::Load(std::string_view name, std::span<const std::uint8_t> wav, bool loop) {
  LoadedSound sound{std::string(name), 0, loop, platform_.LoadSound(name, wav, loop)};
  if (const auto decoded = DecodeWav(wav); decoded && decoded->rate > 0) {
    // The length rounds up: 1001 samples at 1000 Hz gives (1001000 + 999) / 1000 = 1001 ms. A wav
    // that does not decode keeps length 0, so its channel is free again at once.
    sound.lengthMs = (static_cast<std::uint64_t>(decoded->sampleCount) * 1000 + decoded->rate - 1) / decoded->rate;
  }
  sounds_.push_back(std::move(sound));
  return static_cast<int>(sounds_.size()) - 1;
}

int SoundChannels::Play(int sound, int channel) {
  const auto nowMs = static_cast<std::uint64_t>(clockMs_);
  if (sound < 0 || sound >= static_cast<int>(sounds_.size())) return -1;
  // A looping channel stays busy until Stop, whatever busyUntil says.
  auto busy = [nowMs](const Channel& c) { return c.looping || c.busyUntil > nowMs; };
  if (channel < 0) {
    for (int c = 0; c < kSoundChannels; ++c) {
      if (!channels_[c].reserved && !busy(channels_[c])) {
        channel = c;
        break;
      }
    }
    if (channel < 0) return -1;
  } else if (channel >= kSoundChannels) {
    return -1;
  }
  const LoadedSound& s = sounds_[sound];
  channels_[channel].looping = s.loop;
  channels_[channel].busyUntil = nowMs + s.lengthMs;
  started_.push_back({s.name, channel});
  platform_.PlaySound(s.platformSound, channel);
  return channel;
}

int SoundChannels::Reserve() {
  // Always channel 0; reserving again returns the same channel.
  channels_[0].reserved = true;
  return 0;
}

void SoundChannels::Stop(int channel) {
  if (channel < 0 || channel >= kSoundChannels) return;
  channels_[channel].looping = false;
  channels_[channel].busyUntil = 0;
  stopped_.push_back(channel);
  platform_.StopChannel(channel);
}

}  // namespace zo
