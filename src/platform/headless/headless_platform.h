#pragma once
// The runner's machine: no window and no sound device, only what such a
// machine gives: a virtual millisecond clock that advances only when the
// program sleeps, a display that keeps the picture last shown, a mixer that
// remembers what each channel was last told, input queued by its caller
// (window-system messages and a joystick state), and the files of a folder.
// Scripts and recordings are played above it, by the session.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace zo {

class HeadlessPlatform : public Platform {
 public:
  explicit HeadlessPlatform(std::string folder = ".") : folder_(std::move(folder)) { channels_.fill(-1); }

  void OpenDisplay(const DisplayRequest& request) override { display_ = request; }
  void CloseDisplay() override {}
  void Show(const Picture& picture, bool waitForVerticalBlank) override;
  bool HasVerticalBlank() const override { return false; }
  void HideMousePointer() override {}

  std::uint64_t Ticks() override { return clock_; }
  void Sleep(std::uint32_t ms) override { clock_ += ms; }

  void TakeEvents(std::vector<InputEvent>& out) override;
  void EnumerateJoysticks() override {}
  bool ReadJoystick(JoystickReading& out) override;

  int LoadSound(std::string_view name, std::span<const std::uint8_t> wav, bool loop) override;
  void PlaySound(int sound, int channel) override;
  void StopChannel(int channel) override;

  void SaveScreenshot(const Picture& picture, const std::string& folder, bool withAlpha) override;
  // Off: a screenshot asked for writes nothing (the game goes on as if it had).
  void SetScreenshots(bool on) { screenshots_ = on; }

  std::string DataFolder() override { return folder_; }

  // A window-system message delivered at the next query (auto-repeat, for one).
  void QueueEvent(const InputEvent& event) { pending_.push_back(event); }
  // The joystick every later read answers with; none: no joystick.
  void SetJoystick(std::optional<JoystickReading> reading) { joystick_ = reading; }

  long long Presents() const { return presents_; }
  const DisplayRequest& Display() const { return display_; }
  // The picture last shown; null before the first present.
  const Picture* LastPicture() const { return shown_; }
  // The sound last started on a channel and not stopped since, or -1.
  int ChannelSound(int channel) const;
  int LoadedSounds() const { return loaded_; }

 private:
  std::string folder_;
  bool screenshots_ = true;
  std::optional<JoystickReading> joystick_;
  long long presents_ = 0;
  std::uint64_t clock_ = 0;
  DisplayRequest display_;
  const Picture* shown_ = nullptr;
  std::vector<InputEvent> pending_;
  int loaded_ = 0;
  std::array<int, kSoundChannels> channels_;
};

}  // namespace zo
