/*
 * Implements Platform on SDL by owning the display, joystick and audio state and forwarding each
 * virtual call to the matching sdl_* helper. The constructor starts SDL one subsystem at a time,
 * and the destructor closes each piece before shutting SDL down, so a platform's lifetime brackets
 * all SDL use. Within this file, MakeSdlPlatform is the only place that constructs one.
 */
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <utility>

#include "platform/image/screenshot_files.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_display.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_joystick.h"
#include "platform/sdl/sdl_video_check.h"

namespace zo {
namespace {

class SdlPlatform : public Platform {
 public:
  explicit SdlPlatform(std::string dataFolder) : dataFolder_(std::move(dataFolder)) {
    // Joystick state keeps coming while another window has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Ctrl+C and termination signals end the program as usual instead of
    // becoming a close request.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The hints are set before this, so they are in place when the subsystems start; SDL_Init(0)
    // starts only SDL's core and leaves each subsystem to be added on its own below.
    SDL_Init(0);
    // One at a time, so that a missing sound device leaves the rest working.
    try {
      StartSdlVideo();
    } catch (const DisplayFailure&) {
      SDL_Quit();  // a platform that was never made is never destroyed
      throw;
    }
    SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    // Audio comes last and its failure is not thrown: OpenSdlAudio leaves the audio closed, and
    // later plays and stops then do nothing.
    OpenSdlAudio(audio_);
  }

  ~SdlPlatform() override {
    // Each piece is closed while SDL is still running; SDL_Quit has to come last.
    CloseSdlDisplay(display_);
    CloseSdlJoystick(joystick_);
    CloseSdlAudio(audio_);
    SDL_Quit();
  }

  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  void OpenDisplay(const DisplayRequest& request) override { OpenSdlDisplay(display_, request); }
  void CloseDisplay() override { CloseSdlDisplay(display_); }
  void Show(const Picture& picture, bool waitForVerticalBlank) override {
    ShowOnSdlDisplay(display_, picture, waitForVerticalBlank);
  }
  bool HasVerticalBlank() const override { return display_.accelerated && !SdlVideoShowsNothing(); }
  void HideMousePointer() override { SDL_ShowCursor(SDL_DISABLE); }
  void MarkReplay() override { MarkSdlReplay(display_); }

  std::uint64_t Ticks() override { return SDL_GetTicks64(); }
  void Sleep(std::uint32_t ms) override { SDL_Delay(ms); }

  void TakeEvents(std::vector<InputEvent>& out) override {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      // A reset loses the renderer's textures, so the display's texture is dropped first; the same
      // event is still offered to translation.
      if (IsRenderReset(event)) DropSdlTexture(display_);
      InputEvent input;
      // Events are appended to `out` and never cleared here, so emptying it is the caller's job.
      if (TranslateSdlEvent(event, input)) out.push_back(input);
    }
    PlaceSdlWindowWhenFramed(display_);
  }

  void EnumerateJoysticks() override { OpenFirstSdlJoystick(joystick_); }
  bool ReadJoystick(JoystickReading& out) override { return ReadSdlJoystick(joystick_, out); }

  int LoadSound(std::string_view /*name*/, std::span<const std::uint8_t> wav, bool loop) override {
    return LoadSdlSound(audio_, wav, loop);
  }
  void PlaySound(int sound, int channel) override { PlaySdlSound(audio_, sound, channel); }
  void StopChannel(int channel) override { StopSdlChannel(audio_, channel); }

  void SaveScreenshot(const Picture& picture, const std::string& folder, bool withAlpha) override {
    WriteScreenshotFiles(picture, folder, withAlpha);
  }

  std::string DataFolder() override { return dataFolder_; }

 private:
  SdlDisplay display_;
  SdlJoystick joystick_;
  SdlAudio audio_;
  std::string dataFolder_;
};

}  // namespace

std::unique_ptr<Platform> MakeSdlPlatform(std::string dataFolder) {
  return std::make_unique<SdlPlatform>(std::move(dataFolder));
}

}  // namespace zo
