#pragma once
// The browser's platform: the picture on a <canvas>, the clock from
// performance.now() with sleeps that yield to the browser, the page's key
// and focus events, the first gamepad, WebAudio on the channels it is told
// and the files kept in localStorage. The session chooses the channels and
// replays recordings above it, as on the desktop.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/web/web_page.h"

namespace zo {

class WebPlatform : public Platform {
 public:
  explicit WebPlatform(std::string folder);

  // Set: the picture fills the page as full screen does, whatever mode the
  // program asks for (a watched game recorded in a window).
  bool fillPage = false;

  void OpenDisplay(const DisplayRequest& request) override {
    web::OpenCanvas(request.width, request.height, fillPage || request.depth != 0);
  }
  void CloseDisplay() override {}
  void Show(const Picture& picture, bool waitForVerticalBlank) override;
  bool HasVerticalBlank() const override { return false; }
  void HideMousePointer() override {}

  std::uint64_t Ticks() override;
  void Sleep(std::uint32_t ms) override;

  void TakeEvents(std::vector<InputEvent>& out) override;
  void EnumerateJoysticks() override {}
  bool ReadJoystick(JoystickReading& out) override;

  int LoadSound(std::string_view name, std::span<const std::uint8_t> wav, bool loop) override;
  void PlaySound(int sound, int channel) override;
  void StopChannel(int channel) override { web::StopPageChannel(channel); }

  // Offered as downloads; the page has no folder to save in.
  void SaveScreenshot(const Picture& picture, const std::string& folder, bool withAlpha) override;

  std::string DataFolder() override { return folder_; }
  void FileSaved(const std::string& path) override;

  // What a present costs the page: the picture as the canvas's bytes, put on it.
  void PutOnCanvas(const Picture& picture);

 private:
  std::string folder_;
  double start_ = 0.0;
  bool slept_ = false;               // since the last present
  std::vector<std::uint32_t> rgba_;  // the canvas's bytes, a word a pixel
  int sounds_ = 0;
};

}  // namespace zo
