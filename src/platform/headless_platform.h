#pragma once
// The runner's platform: no window, no sound device, scripted input and a
// virtual millisecond clock that advances only when the program sleeps.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/channel_model.h"
#include "platform/input_script.h"
#include "platform/platform.h"
#include "platform/replay_source.h"

namespace zo {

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
  void EnumerateJoysticks() override { input_.Enumerate(); }
  bool ReadJoystick(JoystickReading& out) override { return input_.Read(out); }

  int LoadSound(std::string_view name, std::span<const std::uint8_t> wav, bool loop) override {
    return channels_.Load(name, wav, loop);
  }
  int PlaySound(int sound, int channel) override { return channels_.Play(sound, channel, clock_); }
  int ReserveChannel() override { return channels_.Reserve(); }
  void StopChannel(int channel) override { channels_.Stop(channel); }

  std::string DataFolder() override { return folder_; }

  // A window-system message delivered at the next query (auto-repeat, for one).
  void QueueEvent(const InputEvent& event) { pending_.push_back(event); }

  // What the runner reports per present.
  long long Presents() const { return presents_; }
  const DisplayRequest& Display() const { return display_; }
  // Sounds started and channels stopped since the last call.
  std::vector<SoundStart> TakeSoundStarts() { return channels_.TakeStarts(); }
  std::vector<int> TakeChannelStops() { return channels_.TakeStops(); }

 private:
  std::string folder_;
  ReplaySource input_;
  long long presents_ = 0;
  std::uint64_t clock_ = 0;
  DisplayRequest display_;
  std::vector<InputEvent> pending_;
  ChannelModel channels_;
};

}  // namespace zo
