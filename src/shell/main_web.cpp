// The browser build: the shared program over the web platform. With
// ?trace the page gets the runner's trace line at every present; with
// ?replay=NAME the fetched recording or input script plays instead of the
// player. When the program ends the page says so, and a key press or a
// click starts it again (with the player's input).
#include <emscripten.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/input_script.h"
#include "platform/web_page.h"
#include "platform/web_platform.h"
#include "platform/web_storage.h"
#include "shell/program.h"
#include "shell/trace.h"

namespace {

constexpr const char* kFolder = "/zenthopulas";
constexpr unsigned kRestartPollMs = 50;

int RunOnce(std::optional<zo::InputScript> replay, bool trace) {
  zo::LoadFilesFromPage(kFolder);
  zo::WebPlatform platform(kFolder, std::move(replay), trace);
  auto program = std::make_unique<zo::Program>(platform);
  if (trace) {
    program->afterPresent = [&platform](zo::Program& p) {
      zo::web::AppendTraceLine(zo::TraceLine(p, platform.Presents(), platform.Ticks(), platform.TakeSoundStarts(),
                                             platform.TakeChannelStops()));
    };
  }
  zo::web::PageStarted();
  const int status = zo::RunProgram(*program);
  if (trace) zo::web::AppendTraceLine("{\"exit\":" + std::to_string(status) + "}");
  return status;
}

}  // namespace

int main() {
  const bool trace = zo::web::PageTraces();
  std::optional<zo::InputScript> replay;
  if (const std::optional<std::string> text = zo::web::PageReplayText()) {
    std::string error;
    replay = zo::ParseInputScript(*text, error);
    if (!replay) {
      zo::web::PageFailed("The recording cannot be played: " + error);
      return 2;
    }
  }
  for (;;) {
    RunOnce(std::exchange(replay, std::nullopt), trace);
    zo::web::PageEnded();
    while (!zo::web::PageRestartAsked()) emscripten_sleep(kRestartPollMs);
  }
}
