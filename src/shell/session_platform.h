#pragma once
// The platform as a session's program sees it: the machine's own, with its
// input either taken from the machine and recorded, or taken from a script
// or recording (only the window's close request is still heard), and a
// replay's data folder answered instead of the player's.
#include <string>
#include <vector>

#include "platform/platform.h"
#include "recording/recorder.h"
#include "recording/replay_source.h"

namespace zo {

class SessionPlatform : public Platform {
 public:
  explicit SessionPlatform(Platform& machine) : machine_(machine) {}

  Recorder* recorder = nullptr;     // set: what the machine brings in is recorded
  ReplaySource* replay = nullptr;   // set: input comes from here instead
  std::string folder;               // set: the data folder answered instead of the machine's
  bool escapeLeavesReplay = false;  // with replay: the player's Escape is a close request
  // Set: a replay running ahead. Sounds and screenshots are left out, the
  // machine's clock is read only every kQuietClockReads-th time (the pacing
  // asks at every present, and a browser's clock costs a microsecond or
  // two a read), and the machine's own events are taken once a present (a
  // replay hears only its close request in them).
  bool quiet = false;
  static constexpr int kQuietClockReads = 64;

  // A present was made (not the vertical-blank probe's): stamps count from here.
  void Presented();

  void OpenDisplay(const DisplayRequest& request) override { machine_.OpenDisplay(request); }
  void CloseDisplay() override { machine_.CloseDisplay(); }
  void Show(const Picture& picture, bool vsync) override { machine_.Show(picture, vsync); }
  bool HasVerticalBlank() const override { return machine_.HasVerticalBlank(); }
  void HideMousePointer() override { machine_.HideMousePointer(); }
  std::uint64_t Ticks() override;
  void Sleep(std::uint32_t ms) override { machine_.Sleep(ms); }

  void TakeEvents(std::vector<InputEvent>& out) override;
  void EnumerateJoysticks() override;
  bool ReadJoystick(JoystickReading& out) override;

  int LoadSound(std::string_view name, std::span<const std::uint8_t> wav, bool loop) override {
    return machine_.LoadSound(name, wav, loop);
  }
  void PlaySound(int sound, int channel) override {
    if (!quiet) machine_.PlaySound(sound, channel);
  }
  void StopChannel(int channel) override { machine_.StopChannel(channel); }
  void SaveScreenshot(const Picture& picture, const std::string& shotFolder, bool withAlpha) override {
    if (!quiet) machine_.SaveScreenshot(picture, shotFolder, withAlpha);
  }

  std::string DataFolder() override { return folder.empty() ? machine_.DataFolder() : folder; }
  // A replay's files are its own: the player's kept copies are not told.
  void FileSaved(const std::string& path) override {
    if (!replay) machine_.FileSaved(path);
  }

 private:
  Platform& machine_;
  std::vector<InputEvent> live_;
  bool liveTaken_ = false;       // this present, while quiet
  std::uint64_t lastTicks_ = 0;  // the machine's clock as last read
  int clockReadsLeft_ = 0;       // while quiet: answers from lastTicks_ before the next read
};

}  // namespace zo
