#pragma once
// The mixing channels as the game sees them, for every platform alike: which
// channel a sound plays on, chosen from the sounds' lengths and the frame
// clock, handed to the platform as "play this on that channel", and a log of
// the sounds started and channels stopped for the trace.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zo {

class Platform;

struct SoundStart {
  std::string name;
  int channel = -1;
};

class SoundChannels {
 public:
  // `clockMs` is read at every play: the program's frame clock.
  SoundChannels(Platform& platform, const std::int64_t& clockMs);

  // Returns the sound's handle.
  int Load(std::string_view name, std::span<const std::uint8_t> wav, bool loop);
  // channel -1: the first free channel that is not reserved. Returns the
  // channel used, or -1 when every one is busy.
  int Play(int sound, int channel = -1);
  // Keeps channel 0 out of free-channel picks and returns it.
  int Reserve();
  void Stop(int channel);

  // Sounds started and channels stopped since the last call.
  std::vector<SoundStart> TakeStarts() { return std::exchange(started_, {}); }
  std::vector<int> TakeStops() { return std::exchange(stopped_, {}); }
  // Drops that log without handing it out (no trace is written).
  void ForgetLog() {
    started_.clear();
    stopped_.clear();
  }

 private:
  struct LoadedSound {
    std::string name;
    std::uint64_t lengthMs = 0;
    bool loop = false;
    int platformSound = -1;
  };
  struct Channel {
    bool reserved = false;
    bool looping = false;
    std::uint64_t busyUntil = 0;  // ms
  };

  Platform& platform_;
  const std::int64_t& clockMs_;
  std::vector<LoadedSound> sounds_;
  std::vector<Channel> channels_;
  std::vector<SoundStart> started_;
  std::vector<int> stopped_;
};

}  // namespace zo
