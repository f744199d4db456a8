#include "platform/channel_model.h"

namespace zo {

namespace {

bool Busy(const ChannelModel::Channel& channel, std::uint64_t now) {
  return channel.looping || channel.busyUntil > now;
}

}  // namespace

int AddModelSound(ChannelModel& model, std::string_view name, const std::optional<DecodedSound>& decoded, bool loop) {
  ChannelModel::Sound sound{std::string(name), 0, loop};
  if (decoded && decoded->rate > 0) {
    sound.lengthMs = (static_cast<std::uint64_t>(decoded->sampleCount) * 1000 + decoded->rate - 1) / decoded->rate;
  }
  model.sounds.push_back(std::move(sound));
  return static_cast<int>(model.sounds.size()) - 1;
}

int PlayOnModel(ChannelModel& model, int sound, int channel, std::uint64_t now) {
  if (sound < 0 || sound >= static_cast<int>(model.sounds.size())) return -1;
  const int count = static_cast<int>(model.channels.size());
  if (channel < 0) {
    for (int c = 0; c < count; ++c) {
      if (!model.channels[c].reserved && !Busy(model.channels[c], now)) {
        channel = c;
        break;
      }
    }
    if (channel < 0) return -1;
  } else if (channel >= count) {
    return -1;
  }
  const ChannelModel::Sound& s = model.sounds[sound];
  model.channels[channel].looping = s.loop;
  model.channels[channel].busyUntil = now + s.lengthMs;
  model.started.push_back({s.name, channel});
  return channel;
}

int ReserveModelChannel(ChannelModel& model) {
  model.channels[0].reserved = true;
  return 0;
}

bool StopModelChannel(ChannelModel& model, int channel) {
  if (channel < 0 || channel >= static_cast<int>(model.channels.size())) return false;
  model.channels[channel].looping = false;
  model.channels[channel].busyUntil = 0;
  model.stopped.push_back(channel);
  return true;
}

}  // namespace zo
