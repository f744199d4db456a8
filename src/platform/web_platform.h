#pragma once
// The browser's platform: the picture on a <canvas>, the clock from
// performance.now() with sleeps that yield to the browser, the page's key
// and focus events, the first gamepad, WebAudio and the files kept in
// localStorage. A recording or input script, when given, replaces the
// player's input and is delivered as the runner delivers it.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/channel_model.h"
#include "platform/input_script.h"
#include "platform/platform.h"
#include "platform/script_feed.h"

namespace zo {

// Counts milliseconds the way the game's pacing asks for them, frame by
// frame at the display's rate (16 or 17 ms, 1000 per 60 frames), whatever
// the browser's timers do: what the runner's virtual clock reads.
struct FrameClock {
  std::int64_t rate = 60;
  std::int64_t period = 16;
  std::int64_t remainder = 40;
  std::int64_t accumulator = 0;
  std::uint64_t ms = 0;
};

class WebPlatform : public Platform {
 public:
  // `replay`: the events to play instead of the player's. `logInput`: the
  // player's key and focus events are written to the page as an input script.
  WebPlatform(std::string folder, std::optional<InputScript> replay, bool logInput);

  void OpenDisplay(const DisplayRequest& request) override;
  void CloseDisplay() override {}
  void Show(const Picture& picture, bool waitForVerticalBlank) override;
  bool HasVerticalBlank() const override { return false; }
  void HideMousePointer() override {}

  std::uint64_t Ticks() override;
  void Sleep(std::uint32_t ms) override;

  void TakeEvents(std::vector<InputEvent>& out) override;
  void EnumerateJoysticks() override;
  bool ReadJoystick(JoystickReading& out) override;

  int LoadSound(std::string_view name, std::span<const std::uint8_t> wav, bool loop) override;
  int PlaySound(int sound, int channel) override;
  int ReserveChannel() override { return ReserveModelChannel(channels_); }
  void StopChannel(int channel) override;

  std::string DataFolder() override { return folder_; }
  void FileSaved(const std::string& path) override;

  long long Presents() const { return presents_; }
  std::vector<SoundStart> TakeSoundStarts() { return std::exchange(channels_.started, {}); }
  std::vector<int> TakeChannelStops() { return std::exchange(channels_.stopped, {}); }

 private:
  void LogInput(const InputEvent& event);

  std::string folder_;
  std::optional<ScriptFeed> replay_;
  bool logInput_ = false;
  bool scriptJoystick_ = false;
  double start_ = 0.0;
  long long presents_ = 0;
  FrameClock frameClock_;
  std::vector<InputEvent> pending_;
  std::vector<std::uint8_t> rgba_;
  ChannelModel channels_;
};

}  // namespace zo
