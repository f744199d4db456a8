#pragma once
// The mixing channels as the game sees them: which channel a sound plays on,
// from the sounds' lengths and a millisecond clock, and a log of the sounds
// started and channels stopped. The runner has no other mixer; the game
// plays its sounds on the channels this chooses, so that both choose alike.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zo {

struct SoundStart {
  std::string name;
  int channel = -1;
};

class ChannelModel {
 public:
  ChannelModel();

  // Returns the sound's handle.
  int Load(std::string_view name, std::span<const std::uint8_t> wav, bool loop);
  // channel -1: the first free unreserved channel. Returns the channel used, or -1.
  int Play(int sound, int channel, std::uint64_t nowMs);
  int Reserve();
  void Stop(int channel);

  // Sounds started and channels stopped since the last call.
  std::vector<SoundStart> TakeStarts() { return std::exchange(started_, {}); }
  std::vector<int> TakeStops() { return std::exchange(stopped_, {}); }

 private:
  struct LoadedSound {
    std::string name;
    std::uint64_t lengthMs = 0;
    bool loop = false;
  };
  struct Channel {
    bool reserved = false;
    bool looping = false;
    std::uint64_t busyUntil = 0;  // ms
  };

  std::vector<LoadedSound> sounds_;
  std::vector<Channel> channels_;
  std::vector<SoundStart> started_;
  std::vector<int> stopped_;
};

}  // namespace zo
