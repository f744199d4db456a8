#pragma once
// Which mixing channel each sound plays on, and what was started and
// stopped since the last report. A channel is busy while its sound lasts on
// a millisecond clock the caller gives (looping sounds until stopped), so the
// choice is the same wherever the same clock readings come in: the runner
// gives its virtual clock, the browser build its frame clock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image.h"

namespace zo {

struct SoundStart {
  std::string name;
  int channel = -1;
};

struct ChannelModel {
  struct Sound {
    std::string name;
    std::uint64_t lengthMs = 0;
    bool loop = false;
  };
  struct Channel {
    bool reserved = false;
    bool looping = false;
    std::uint64_t busyUntil = 0;
  };
  std::vector<Sound> sounds;
  std::vector<Channel> channels = std::vector<Channel>(32);  // as many as the SDL platform mixes
  std::vector<SoundStart> started;
  std::vector<int> stopped;
};

// Adds a sound timed from its decoded length (0 when it did not decode); returns its handle.
int AddModelSound(ChannelModel& model, std::string_view name, const std::optional<DecodedSound>& decoded, bool loop);
// channel -1: the lowest free channel that is not reserved. Returns the channel used, or -1.
int PlayOnModel(ChannelModel& model, int sound, int channel, std::uint64_t now);
// Channel 0, which free-channel plays never pick from now on.
int ReserveModelChannel(ChannelModel& model);
// False when there is no such channel.
bool StopModelChannel(ChannelModel& model, int channel);

}  // namespace zo
