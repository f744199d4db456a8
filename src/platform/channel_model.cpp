/*
 * Models which mixing channel each sound would take. Load records a sound's length in
 * milliseconds. Play picks a free channel, or takes the one asked for, and marks it busy until the
 * sound ends, or indefinitely when it loops. Stop frees the channel. Both Play and Stop log what
 * they did for TakeStarts and TakeStops to hand out.
 */
#include "platform/channel_model.h"

#include "platform/image.h"

namespace zo {

namespace {

// As many mixing channels as the SDL platform allocates.
constexpr int kChannelCount = 32;

}  // namespace

ChannelModel::ChannelModel() : channels_(kChannelCount) {}

int ChannelModel::Load(std::string_view name, std::span<const std::uint8_t> wav, bool loop) {
  LoadedSound sound{std::string(name), 0, loop};
  if (const auto decoded = DecodeWav(wav); decoded && decoded->rate > 0) {
    // Rounds up: 22050 samples at 44100 Hz give 500 ms, and 1 sample gives 1 ms. A sound that
    // fails to decode keeps length 0, so it holds no channel unless it loops.
    sound.lengthMs = (static_cast<std::uint64_t>(decoded->sampleCount) * 1000 + decoded->rate - 1) / decoded->rate;
  }
  sounds_.push_back(std::move(sound));
  return static_cast<int>(sounds_.size()) - 1;
}

int ChannelModel::Play(int sound, int channel, std::uint64_t nowMs) {
  if (sound < 0 || sound >= static_cast<int>(sounds_.size())) return -1;
  // A looping channel stays busy until Stop; any other channel is free once the clock reaches
  // busyUntil.
  auto busy = [nowMs](const Channel& c) { return c.looping || c.busyUntil > nowMs; };
  if (channel < 0) {
    for (int c = 0; c < kChannelCount; ++c) {
      if (!channels_[c].reserved && !busy(channels_[c])) {
        channel = c;
        break;
      }
    }
    if (channel < 0) return -1;
  } else if (channel >= kChannelCount) {
    return -1;
  }
  const LoadedSound& s = sounds_[sound];
  channels_[channel].looping = s.loop;
  channels_[channel].busyUntil = nowMs + s.lengthMs;
  started_.push_back({s.name, channel});
  return channel;
}

int ChannelModel::Reserve() {
  // Only channel 0 is ever reserved. Play with -1 skips it from then on, but an explicit channel 0
  // still plays.
  channels_[0].reserved = true;
  return 0;
}

void ChannelModel::Stop(int channel) {
  if (channel < 0 || channel >= kChannelCount) return;
  channels_[channel].looping = false;
  channels_[channel].busyUntil = 0;
  stopped_.push_back(channel);
}

}  // namespace zo
