#pragma once
// The one seam between the game and the machine: display, presentation,
// clock, input, joystick, audio and the data folder. Three implementations:
// SDL2 for the game, a headless one for the runner and one for the browser.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/picture.h"

namespace zo {

// The mixing channels every platform offers.
inline constexpr int kSoundChannels = 32;

struct DisplayRequest {
  int width = 320;   // display pixels
  int height = 240;
  int depth = 16;    // 0: window; otherwise full screen
  int rate = 60;
};

enum class EventType { KeyDown, KeyUp, FocusLost, FocusGained, CloseRequest };

struct InputEvent {
  EventType type = EventType::KeyDown;
  int key = 0;          // scancode, for KeyDown and KeyUp
  bool repeat = false;  // auto-repeat key-down
};

// One read of the first joystick. Axes are already scaled to -1 .. +1 by the
// rule (raw - minimum) * 2 / maximum - 1 (no dead zone for a plain joystick).
struct JoystickReading {
  float x = 0.0f;
  float y = 0.0f;
  std::uint32_t buttons = 0;  // bit b set: button b held
};

// The game has no display to show on, or its window cannot be made or drawn
// in. Thrown by the SDL platform when it is made and by OpenDisplay; the
// game's main ends with the message and status 1 once it has cleaned up.
struct DisplayFailure {
  std::string message;  // one line, without the program's name or a line end
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Display. OpenDisplay closes any open display first; it may throw
  // DisplayFailure. The game always draws into a Picture of the display's
  // size and shows it with Show.
  virtual void OpenDisplay(const DisplayRequest& request) = 0;
  virtual void CloseDisplay() = 0;
  // Shows the picture; waitForVerticalBlank asks for a vsynced present.
  virtual void Show(const Picture& picture, bool waitForVerticalBlank) = 0;
  // Whether presents can wait for a real vertical blank (the probe runs only then).
  virtual bool HasVerticalBlank() const = 0;
  virtual void HideMousePointer() = 0;
  // Marks the display as showing a replay, outside the game's picture.
  virtual void MarkReplay() {}

  // Clock, in milliseconds since start-up; Sleep waits at least ms.
  virtual std::uint64_t Ticks() = 0;
  virtual void Sleep(std::uint32_t ms) = 0;

  // Window-system messages pending since the last call, in order.
  virtual void TakeEvents(std::vector<InputEvent>& out) = 0;

  // Joysticks are enumerated once; the first one that answers is used.
  virtual void EnumerateJoysticks() = 0;
  // Reads the joystick; false when there is none or the read failed.
  virtual bool ReadJoystick(JoystickReading& out) = 0;

  // Audio. Every call succeeds, silently, without a sound device. The
  // channels are chosen above the seam: a play names its channel (0 to
  // kSoundChannels - 1), and nothing below picks, reserves or refuses one.
  // LoadSound returns the handle PlaySound takes, 0, 1, 2, ... in load order.
  virtual int LoadSound(std::string_view name, std::span<const std::uint8_t> wav, bool loop) = 0;
  // Starts the sound on the channel, cutting off whatever played there.
  virtual void PlaySound(int sound, int channel) = 0;
  virtual void StopChannel(int channel) = 0;

  // F10: the top-left 320 x 240 of the picture, as screenshot.jpg and
  // screenshot.png in `folder` on the desktop, as downloads in the page. A
  // shot that cannot be saved is skipped without a word.
  virtual void SaveScreenshot(const Picture& picture, const std::string& folder, bool withAlpha) = 0;

  // The folder that holds zo.cfg, zo.dat and the screenshots (no trailing slash).
  virtual std::string DataFolder() = 0;
  // Called after a file in that folder has been saved whole. The browser's
  // platform keeps the file's bytes in the page's storage; elsewhere the
  // file itself is all there is.
  virtual void FileSaved(const std::string& /*path*/) {}
};

}  // namespace zo
