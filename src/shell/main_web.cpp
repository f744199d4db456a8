// The browser build: a session over the web machine, as the desktop
// program runs its own. With ?trace the page gets the runner's
// trace line at every present; with ?replay=NAME the fetched recording (or
// input script) plays instead of the player, with its own zo.cfg and zo.dat
// in a temporary folder, shown from the start of its last completed game (or
// of game N with ?game=N; ?start=N says where, when the link knows, and is
// checked), filling the page, and ends after its last present. When the program
// ends the page says so, and a key press or a click starts it again (with
// the player's input and files). With ?bench the page measures the play
// frame instead and shows the figures. The page learns which screen is
// shown, for its touch controls.
#include <emscripten.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/web/web_page.h"
#include "platform/web/web_platform.h"
#include "platform/web/web_storage.h"
#include "recording/recording.h"
#include "recording/replay_files.h"
#include "shell/page_bench_hook.h"
#include "shell/session.h"
#include "shell/watched_game.h"

namespace {

constexpr const char* kFolder = "/zenthopulas";
constexpr unsigned kRestartPollMs = 50;

// One run of the program: a replay's (with its files in `replayFolder`,
// shown from present `showFrom`, checked to be a game's first when
// `missed` is set) or the player's.
void Play(const zo::Recording* recording, const std::string& replayFolder, bool trace, long long showFrom = 0,
          std::function<void()> missed = {}) {
  zo::SessionOptions session;
  session.replay = recording;
  session.folder = replayFolder;
  session.showFrom = showFrom;
  session.showFromMissed = std::move(missed);
  if (session.showFromMissed) {
    // Its score and wave are known at its end.
    session.gameEnded = [showFrom](const zo::GameResult& game) {
      if (game.start == showFrom) zo::web::AnnounceWatchedGame(game.number, game.score, game.wave);
    };
  }
  if (!recording) zo::LoadFilesFromPage(kFolder);
  if (trace) session.trace = zo::web::AppendTraceLine;
  session.screenShown = zo::web::ShowPageScreen;
  // The player's own input is logged for the tests, as a script; a replay's
  // is its recording.
  std::optional<zo::Recorder> inputLog;
  if (trace && !recording) {
    inputLog.emplace([](const std::string& lines) {
      for (std::size_t from = 0, end; (end = lines.find('\n', from)) != std::string::npos; from = end + 1) {
        zo::web::AppendInputLine(lines.substr(from, end - from));
      }
    });
    session.recorder = &*inputLog;
  }
  // The player's games are kept in the page's storage, the last one and the
  // best, for sending to a score table.
  std::optional<zo::Recorder> keeper;
  if (!recording && !trace) {
    keeper.emplace();
    session.recorder = &*keeper;
    session.keepGames = true;
    session.keptHistory = 0;
    session.keptLimit = 512 * 1024;  // two of them, well within a page's storage
    session.gameKept = [](const zo::GameResult& game) { zo::web::AnnounceKeptGame(game.score, game.wave); };
  }
  zo::WebPlatform platform(kFolder);
  platform.fillPage = recording != nullptr;
  zo::RunSession(platform, session);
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
    // The game's start as the link gives it (the table's, from its verdict)
    // spares the search for it, once the replay has found a game starting there.
    bool shown = false;
    bool started = false;
    const long long claimed = zo::web::PageGameAsked() == 0 ? zo::web::PageStartAsked() : 0;
    if (recording && claimed > 1) {
      zo::TemporaryFolder folder;
      if (zo::MakeReplayFolder(*recording, folder, error)) {
        shown = started = true;
        zo::web::PageStarted();
        Play(&*recording, folder.path, trace, claimed, [&shown] { shown = false; });
      }
      error.clear();
    }
    if (!shown) {
      zo::TemporaryFolder folder;
      std::optional<zo::GameResult> game;
      if (recording && zo::MakeReplayFolder(*recording, folder, error)) {
        game = zo::FindWatchedGame(*recording, zo::web::PageGameAsked(), error);
      }
      if (!recording || !error.empty()) {
        // One line: the file, the line number and what is wrong.
        zo::web::PageFailed("The recording cannot be played: " + zo::web::PageReplayName() + " " + error);
        return 2;
      }
      if (game) zo::web::AnnounceWatchedGame(game->number, game->score, game->wave);
      if (!started) zo::web::PageStarted();
      Play(&*recording, folder.path, trace, game ? game->start : 0);
    }
  } else {
    zo::web::PageStarted();
    Play(nullptr, {}, trace);
  }
  for (;;) {
    zo::web::PageEnded();
    while (!zo::web::PageRestartAsked()) emscripten_sleep(kRestartPollMs);
    zo::web::PageStarted();
    Play(nullptr, {}, trace);
  }
}
