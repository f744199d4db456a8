#pragma once
// Runs the whole program inside the test process over the real SDL platform:
// SDL's dummy video driver, a chosen audio driver, a data folder of the
// test's own, the platform's sound calls recorded, and a clock that runs
// either in real time or as fast as the frames can be drawn.
#include <SDL.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl_platform.h"
#include "shell/program.h"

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
  SdlTestPlatform(std::unique_ptr<Platform> sdl, std::string folder)
      : sdl_(std::move(sdl)), folder_(std::move(folder)) {}

  // Real time: the SDL clock and sleep. Otherwise a clock that moves only
  // by the sleeps asked for, so the frames follow each other at once.
  bool realTime = false;
  long long presents = 0;
  std::vector<SoundCall> soundCalls;

  void OpenDisplay(const DisplayRequest& request) override { sdl_->OpenDisplay(request); }
  void CloseDisplay() override { sdl_->CloseDisplay(); }
  void Show(const Picture& picture, bool vsync) override { sdl_->Show(picture, vsync); }
  bool HasVerticalBlank() const override { return sdl_->HasVerticalBlank(); }
  void HideMousePointer() override { sdl_->HideMousePointer(); }
  std::uint64_t Ticks() override { return realTime ? sdl_->Ticks() - offset_ : virtualMs_; }
  void Sleep(std::uint32_t ms) override {
    if (realTime) {
      sdl_->Sleep(ms);
    } else {
      virtualMs_ += ms;
    }
  }
  // Switches the clock; the program's time goes on from where it was.
  void SetRealTime(bool on) {
    if (on == realTime) return;
    if (on) {
      offset_ = sdl_->Ticks() - virtualMs_;
    } else {
      virtualMs_ = sdl_->Ticks() - offset_;
    }
    realTime = on;
  }
  void TakeEvents(std::vector<InputEvent>& out) override { sdl_->TakeEvents(out); }
  void EnumerateJoysticks() override { sdl_->EnumerateJoysticks(); }
  bool ReadJoystick(JoystickReading& out) override { return sdl_->ReadJoystick(out); }
  int LoadSound(std::string_view name, std::span<const std::uint8_t> wav, bool loop) override {
    names_.emplace_back(name);
    return sdl_->LoadSound(name, wav, loop);
  }
  int PlaySound(int sound, int channel) override {
    const int used = sdl_->PlaySound(sound, channel);
    const bool known = sound >= 0 && sound < static_cast<int>(names_.size());
    soundCalls.push_back(SoundCall{presents, known ? names_[static_cast<std::size_t>(sound)] : "?", used, false});
    return used;
  }
  int ReserveChannel() override { return sdl_->ReserveChannel(); }
  void StopChannel(int channel) override {
    soundCalls.push_back(SoundCall{presents, {}, channel, true});
    sdl_->StopChannel(channel);
  }
  std::string DataFolder() override { return folder_; }

 private:
  std::unique_ptr<Platform> sdl_;
  std::string folder_;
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
  return std::make_unique<SdlTestPlatform>(MakeSdlPlatform(), folder.string());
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
