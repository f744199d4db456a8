// The browser build: the shared program over the web platform, wrapped as
// the desktop game wraps its own. With ?trace the page gets the runner's
// trace line at every present; with ?replay=NAME the fetched recording (or
// input script) plays instead of the player, with its own zo.cfg and zo.dat
// in a temporary folder, and ends after its last present. When the program
// ends the page says so, and a key press or a click starts it again (with
// the player's input and files). With ?bench the page measures the play
// frame instead and shows the figures. The page learns which screen is shown,
// for its touch controls.
#include <emscripten.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "bench/page_bench.h"
#include "platform/recording.h"
#include "platform/web_page.h"
#include "platform/web_platform.h"
#include "platform/web_storage.h"
#include "shell/game_run.h"
#include "shell/replay_files.h"

namespace {

constexpr const char* kFolder = "/zenthopulas";
constexpr unsigned kRestartPollMs = 50;

// One run of the program: a replay's (with its files in `replayFolder`) or the player's.
void Play(const zo::Recording* recording, const std::string& replayFolder, bool trace) {
  zo::GameRun run;
  run.replay = recording;
  run.replayFolder = replayFolder;
  if (!recording) zo::LoadFilesFromPage(kFolder);
  if (trace) run.trace = zo::web::AppendTraceLine;
  run.screenShown = zo::web::ShowPageScreen;
  // The player's own input is logged for the tests; a replay's is its recording.
  zo::WebPlatform platform(kFolder, trace && !recording);
  zo::web::PageStarted();
  zo::RunGame(platform, run);
}

}  // namespace

int main() {
  // Emscripten starts with a umask of 0777, which would leave every new
  // file without permissions; the usual desktop mask instead.
  ::umask(022);
  if (zo::web::PageBenches()) {
    zo::web::ReportPageBench(zo::bench::RunPageBench());
    return 0;
  }
  const bool trace = zo::web::PageTraces();
  if (const std::optional<std::string> text = zo::web::PageReplayText()) {
    std::string error;
    const std::optional<zo::Recording> recording = zo::ParseRecording(*text, error);
    zo::TemporaryFolder folder;
    if (!recording || !zo::MakeReplayFolder(*recording, folder, error)) {
      // One line: the file, the line number and what is wrong.
      zo::web::PageFailed("The recording cannot be played: " + zo::web::PageReplayName() + " " + error);
      return 2;
    }
    Play(&*recording, folder.path, trace);
  } else {
    Play(nullptr, {}, trace);
  }
  for (;;) {
    zo::web::PageEnded();
    while (!zo::web::PageRestartAsked()) emscripten_sleep(kRestartPollMs);
    Play(nullptr, {}, trace);
  }
}
