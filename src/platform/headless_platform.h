#pragma once
// The runner's platform: no window, no sound device, scripted input and a
// virtual millisecond clock that advances only when the program sleeps.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/input_script.h"
#include "platform/platform.h"

namespace zo {

struct SoundStart {
  std::string name;
  int channel = -1;
};

class HeadlessPlatform : public Platform {
 public:
  HeadlessPlatform(std::string folder, InputScript script);

  void OpenDisplay(const DisplayRequest& request) override;
  void CloseDisplay() override;
  void Show(const Picture& picture, bool waitForVerticalBlank) override;
  bool HasVerticalBlank() const override { return false; }
  void HideMousePointer() override {}

  std::uint64_t Ticks() override { return clock_; }
  void Sleep(std::uint32_t ms) override { clock_ += ms; }

  void TakeEvents(std::vector<InputEvent>& out) override;
  void EnumerateJoysticks() override;
  bool ReadJoystick(JoystickReading& out) override;

  int LoadSound(std::string_view name, std::span<const std::uint8_t> wav, bool loop) override;
  int PlaySound(int sound, int channel) override;
  int ReserveChannel() override;
  void StopChannel(int channel) override;

  std::string DataFolder() override { return folder_; }

  // A window-system message delivered at the next query (auto-repeat, for one).
  void QueueEvent(const InputEvent& event) { pending_.push_back(event); }

  // What the runner reports per present.
  long long Presents() const { return presents_; }
  const DisplayRequest& Display() const { return display_; }
  // Sounds started and channels stopped since the last call.
  std::vector<SoundStart> TakeSoundStarts() { return std::exchange(started_, {}); }
  std::vector<int> TakeChannelStops() { return std::exchange(stopped_, {}); }

 private:
  struct LoadedSound {
    std::string name;
    std::uint64_t lengthMs = 0;
    bool loop = false;
  };
  struct Channel {
    bool reserved = false;
    bool looping = false;
    std::uint64_t busyUntil = 0;  // virtual ms
  };

  void QueueScriptEvents();
  bool ChannelBusy(const Channel& channel) const;

  std::string folder_;
  InputScript script_;
  std::size_t nextScriptEvent_ = 0;
  long long presents_ = 0;
  std::uint64_t clock_ = 0;
  DisplayRequest display_;
  std::vector<InputEvent> pending_;
  bool joystickAttached_ = false;
  JoystickReading joystick_;
  std::vector<LoadedSound> sounds_;
  std::vector<Channel> channels_;
  std::vector<SoundStart> started_;
  std::vector<int> stopped_;
};

}  // namespace zo
