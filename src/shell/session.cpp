#include "shell/session.h"

#include <memory>
#include <optional>

#include "recording/kept_games.h"
#include "recording/replay_source.h"
#include "shell/game_digest.h"
#include "shell/run_program.h"
#include "shell/session_platform.h"
#include "program/settings_files.h"
#include "shell/stop_signals.h"
#include "shell/trace.h"

namespace zo {

int RunSession(Platform& machine, const SessionOptions& options) {
  SessionPlatform platform(machine);
  platform.recorder = options.recorder;
  platform.folder = options.folder;
  platform.escapeLeavesReplay = options.escapeLeavesReplay;
  std::optional<ReplaySource> replay;
  if (options.replay) {
    replay.emplace(options.replay->script);
    platform.replay = &*replay;
  }
  auto program = std::make_unique<Program>(platform);
  program->files.shotFolder = options.shotFolder;
  program->canvas.drawingOff = !options.drawing;
  // Running ahead to the present shown.
  const long long showFrom = options.replay ? options.showFrom : 0;
  auto runAhead = [&](bool on) {
    platform.quiet = on;
    program->pacing.unpaced = on;
  };
  runAhead(showFrom > 1);
  long long presents = 0;
  std::string line;  // every present's trace line, in one buffer
  bool stopped = false;  // by the frame limit or the replay's end, not by the program
  bool claimHeld = false;  // a game starts at showFrom, as the options claim
  GameResult game;       // the game under way (start 0: none)
  std::int32_t bestBefore = 0;
  int games = 0;
  std::optional<ScreenId> shownScreen;
  auto followGames = [&](Program& p) {
    const bool playing = p.current == ScreenId::Game || p.current == ScreenId::GameOver;
    if (playing && game.start == 0) {
      game = GameResult{++games, 0, 0, p.settings.bunkerCount, presents, 0, false, p.settings.style, {}, 0};
      bestBefore = p.scores.hiScore;
    } else if (playing) {
      const long long at = presents - game.start;
      if (at % CheckpointInterval(p) == 0) game.checkpoints.push_back({at, GameStateDigest(p)});
    } else if (game.start != 0) {
      game.endDigest = GameStateDigest(p);
      game.score = p.scores.score;
      game.wave = p.game.waveNumber;
      game.end = presents;
      game.best = game.score > bestBefore;
      if (options.gameEnded) options.gameEnded(game);
      if (options.keepGames && options.recorder) {
        const std::string text = options.recorder->TextEndingAt(presents);
        if (options.keptLimit > 0 && text.size() > options.keptLimit) {
          game = GameResult{};
          return;
        }
        for (const std::string& path : KeepGameRecording(p.files.folder, text, game.best, options.keptHistory)) {
          platform.FileSaved(path);
        }
        if (options.gameKept) options.gameKept(game);
      }
      game = GameResult{};
    }
  };
  // What a present shown hands out: the trace line, a picture, the screen.
  auto showPresent = [&](Program& p) {
    if (options.trace) {
      WriteTraceLine(line, p, presents, platform.Ticks(), p.sound.TakeStarts(), p.sound.TakeStops());
      options.trace(line);
    } else {
      p.sound.ForgetLog();
    }
    if (options.picture && options.pngAt.count(presents)) options.picture(p.canvas.picture, presents);
    if (options.screenShown && shownScreen != p.current) {
      shownScreen = p.current;
      options.screenShown(ScreenName(p.current));
    }
  };
  // The program was closed inside a game; returns the status.
  auto endUnfinishedGame = [&](Program& p, int ended) {
    game.score = p.scores.score;
    game.wave = p.game.waveNumber;
    game.end = presents;
    if (options.gameUnfinished) options.gameUnfinished(game);
    if (!options.keepGames || !options.recorder) return ended;
    try {
      if (p.scores.score > p.scores.hiScore) {
        p.scores.hiScore = p.scores.score;
        WriteHiScoreFile(p);
      }
    } catch (const ProgramEnd& end) {
      ended = end.status;  // zo.dat could not be written: its message is out
    }
    for (const std::string& path : KeepGameRecording(p.files.folder, options.recorder->TextEndingAt(presents), false,
                                                     options.keptHistory, true)) {
      platform.FileSaved(path);
    }
    return ended;
  };
  program->afterPresent = [&](Program& p) {
    ++presents;
    if (options.recorder && presents == 1) options.recorder->Header(p.files.startSettings, p.files.startHiScore);
    platform.Presented();
    if (replay && options.endWithReplay && presents > options.replay->lastPresent) {
      stopped = true;
      throw ProgramEnd{0};
    }
    if (options.gameEnded || options.gameUnfinished || options.keepGames || options.showFromMissed) followGames(p);
    if (options.showFromMissed && presents == showFrom) {
      claimHeld = game.start == presents;
      if (!claimHeld) {
        stopped = true;
        throw ProgramEnd{0};
      }
    }
    if (presents < showFrom) {
      // The frame shown first, a game's, draws its whole picture: the ones
      // before it need not be drawn.
      p.canvas.drawingOff = !options.drawing || presents + 1 < showFrom;
      if (presents + 1 == showFrom) runAhead(false);
      p.sound.ForgetLog();
    } else {
      showPresent(p);
    }
    if (options.frames > 0 && presents >= options.frames) {
      stopped = true;
      throw ProgramEnd{0};
    }
  };
  int status = 0;
  std::optional<DisplayFailure> failure;
  try {
    status = RunProgram(*program);
  } catch (const DisplayFailure& caught) {
    // A window that could not be made (at start-up or on a change of screen
    // mode): the trace and the recording end at the last present.
    failure = caught;
    status = 1;
  }
  if (options.showFromMissed && !failure && !claimHeld) {
    options.showFromMissed();
    return status;
  }
  if (game.start != 0 && !stopped && !failure) status = endUnfinishedGame(*program, status);
  if (const int signal = CaughtStopSignal(); signal != 0 && !failure) status = 128 + signal;
  if (options.trace && !stopped) options.trace(TraceExitLine(status));
  if (options.recorder) {
    options.recorder->Header(program->files.startSettings, program->files.startHiScore);
    options.recorder->Finish();
  }
  if (failure) throw *failure;
  return status;
}

}  // namespace zo
