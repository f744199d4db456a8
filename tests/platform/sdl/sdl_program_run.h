#pragma once
// Runs the whole program inside the test process over the real SDL platform:
// SDL's dummy video driver, a chosen audio driver, a data folder of the
// test's own, the platform's sound calls recorded, and a clock that runs
// either as fast as the frames can be drawn or with the sound written by the
// disk audio driver.
#include <SDL.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/sdl/sdl_platform.h"
#include "program/program.h"
#include "shell/run_program.h"

namespace zo::test {

// A sound call the program made: PlaySound (stop false) or StopChannel.
struct SoundCall {
  long long present = 0;  // presents shown before the call
  std::string name;       // the sound's name; empty for a stop
  int channel = -1;
  bool stop = false;
};

class SdlTestPlatform : public Platform {
 public:
  SdlTestPlatform(std::unique_ptr<Platform> sdl, std::string folder, std::filesystem::path audioFile)
      : sdl_(std::move(sdl)), folder_(std::move(folder)), audioFile_(std::move(audioFile)) {}

  // Audio time: the clock reads the length of the sound the disk audio
  // driver has written so far, and a sleep lasts until that much more sound
  // is written, so frames and sound keep step however the game's and the
  // audio device's threads are scheduled. Otherwise a clock that moves only
  // by the sleeps asked for, so the frames follow each other at once.
  bool audioTime = false;
  // Set when a sleep in audio time gave up: no sound was written for a
  // minute (the device writes a mixing buffer every 23 ms).
  bool audioStalled = false;
  long long presents = 0;
  std::vector<SoundCall> soundCalls;

  void OpenDisplay(const DisplayRequest& request) override { sdl_->OpenDisplay(request); }
  void CloseDisplay() override { sdl_->CloseDisplay(); }
  void Show(const Picture& picture, bool vsync) override { sdl_->Show(picture, vsync); }
  bool HasVerticalBlank() const override { return sdl_->HasVerticalBlank(); }
  void HideMousePointer() override { sdl_->HideMousePointer(); }
  std::uint64_t Ticks() override { return audioTime ? AudioMs() - offset_ : virtualMs_; }
  void Sleep(std::uint32_t ms) override {
    if (!audioTime) {
      virtualMs_ += ms;
      return;
    }
    const std::uint64_t until = Ticks() + ms;
    std::uint64_t written = AudioMs();
    std::uint64_t grewAt = sdl_->Ticks();
    while (Ticks() < until && !audioStalled) {
      sdl_->Sleep(1);
      if (AudioMs() != written) {
        written = AudioMs();
        grewAt = sdl_->Ticks();
      }
      audioStalled = sdl_->Ticks() - grewAt > kAudioStallMs;
    }
  }
  // Switches the clock; the program's time goes on from where it was.
  void SetAudioTime(bool on) {
    if (on == audioTime) return;
    if (on) {
      offset_ = AudioMs() - virtualMs_;
    } else {
      virtualMs_ = AudioMs() - offset_;
    }
    audioTime = on;
  }
  void TakeEvents(std::vector<InputEvent>& out) override { sdl_->TakeEvents(out); }
  void EnumerateJoysticks() override { sdl_->EnumerateJoysticks(); }
  bool ReadJoystick(JoystickReading& out) override { return sdl_->ReadJoystick(out); }
  int LoadSound(std::string_view name, std::span<const std::uint8_t> wav, bool loop) override {
    names_.emplace_back(name);
    return sdl_->LoadSound(name, wav, loop);
  }
  void PlaySound(int sound, int channel) override {
    sdl_->PlaySound(sound, channel);
    const bool known = sound >= 0 && sound < static_cast<int>(names_.size());
    soundCalls.push_back(SoundCall{presents, known ? names_[static_cast<std::size_t>(sound)] : "?", channel, false});
  }
  void SaveScreenshot(const Picture& picture, const std::string& folder, bool withAlpha) override {
    sdl_->SaveScreenshot(picture, folder, withAlpha);
  }
  void StopChannel(int channel) override {
    soundCalls.push_back(SoundCall{presents, {}, channel, true});
    sdl_->StopChannel(channel);
  }
  std::string DataFolder() override { return folder_; }

 private:
  static constexpr std::uint64_t kAudioStallMs = 60000;
  static constexpr std::uint64_t kAudioBytesPerSecond = 44100 * 4;  // 16-bit stereo

  std::uint64_t AudioMs() const {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(audioFile_, error);
    return error ? 0 : static_cast<std::uint64_t>(bytes) * 1000 / kAudioBytesPerSecond;
  }

  std::unique_ptr<Platform> sdl_;
  std::string folder_;
  std::filesystem::path audioFile_;
  std::vector<std::string> names_;
  std::uint64_t virtualMs_ = 0;
  std::uint64_t offset_ = 0;
};

// SDL with the dummy video driver and the given audio driver ("dummy",
// "disk" writing to `diskFile`, or one that does not exist).
inline std::unique_ptr<SdlTestPlatform> MakeSdlTestPlatform(const std::filesystem::path& folder,
                                                           const std::string& audioDriver,
                                                           const std::string& diskFile = {}) {
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, audioDriver.c_str(), SDL_HINT_OVERRIDE);
  if (!diskFile.empty()) ::setenv("SDL_DISKAUDIOFILE", diskFile.c_str(), 1);
  std::filesystem::create_directories(folder);
  return std::make_unique<SdlTestPlatform>(MakeSdlPlatform(folder.string()), folder.string(), diskFile);
}

// Called after each present with its number (1 for the first frame); return
// false to stop the run.
using PresentStep = std::function<bool(Program&, long long present)>;

// Runs the program until `step` says stop (then -1), the program ends by
// itself (its status) or `limit` presents have been shown (then -2).
inline int RunSdlProgram(SdlTestPlatform& platform, const PresentStep& step, long long limit) {
  auto program = std::make_unique<Program>(platform);
  program->afterPresent = [&](Program& p) {
    ++platform.presents;
    if (!step(p, platform.presents)) throw ProgramEnd{-1};
    if (platform.presents >= limit) throw ProgramEnd{-2};
  };
  return RunProgram(*program);
}

// A key press and release as the window system delivers them.
inline void PushKey(SDL_Scancode code) {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = code;
    SDL_PushEvent(&event);
  }
}

}  // namespace zo::test
