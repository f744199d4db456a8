#pragma once
// The real platform as the game program uses it: sounds on the channels the
// runner would choose (with the program's frame clock) and logged for the
// trace; input either taken from the window and recorded, or taken from a
// recording, with only the window's close request still heard.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/channel_model.h"
#include "platform/platform.h"
#include "platform/replay_source.h"
#include "shell/recorder.h"

namespace zo {

class GamePlatform : public Platform {
 public:
  explicit GamePlatform(Platform& real) : real_(real) {}

  Recorder* recorder = nullptr;     // set: what the window brings in is recorded
  ReplaySource* replay = nullptr;   // set: input comes from here instead
  std::string folder;               // set: the data folder answered instead of the real one
  const std::int64_t* frameMs = nullptr;  // the program's frame clock (Pacing::frameMs)

  // A present was made (not the vertical-blank probe's): stamps count from here.
  void Presented();
  std::vector<SoundStart> TakeSoundStarts() { return channels_.TakeStarts(); }
  std::vector<int> TakeChannelStops() { return channels_.TakeStops(); }

  void OpenDisplay(const DisplayRequest& request) override { real_.OpenDisplay(request); }
  void CloseDisplay() override { real_.CloseDisplay(); }
  void Show(const Picture& picture, bool vsync) override { real_.Show(picture, vsync); }
  bool HasVerticalBlank() const override { return real_.HasVerticalBlank(); }
  void HideMousePointer() override { real_.HideMousePointer(); }
  std::uint64_t Ticks() override { return real_.Ticks(); }
  void Sleep(std::uint32_t ms) override { real_.Sleep(ms); }

  void TakeEvents(std::vector<InputEvent>& out) override;
  void EnumerateJoysticks() override;
  bool ReadJoystick(JoystickReading& out) override;

  int LoadSound(std::string_view name, std::span<const std::uint8_t> wav, bool loop) override;
  int PlaySound(int sound, int channel) override;
  int ReserveChannel() override;
  void StopChannel(int channel) override;

  std::string DataFolder() override { return folder.empty() ? real_.DataFolder() : folder; }
  // A replay's files are its own: the player's kept copies are not told.
  void FileSaved(const std::string& path) override {
    if (!replay) real_.FileSaved(path);
  }

 private:
  Platform& real_;
  ChannelModel channels_;
  std::vector<int> realSounds_;  // the real platform's handle of each sound
  std::vector<InputEvent> live_;
};

}  // namespace zo
