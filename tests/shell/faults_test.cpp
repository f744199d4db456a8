// Faults from outside that must lose nothing and stop nothing: a process
// killed while it rewrites the best score, screenshots that cannot be
// written, a program folder that takes no files, no sound device, no
// joystick, and a joystick that is unplugged in play.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include "support/in_process_run.h"
#include "platform/sdl/sdl_folders.h"
#include "platform/sdl/sdl_platform.h"
#include "program/program.h"
#include "shell/run_program.h"
#include "program/settings_files.h"
#include "support/sim_run.h"

namespace zo {
namespace {

using test::FreshFolder;
using test::ReadFile;
using test::RunInChild;
using test::RunInProcess;
using test::WriteFile;

// Rewrites the best score with ever larger values, from `first` on, until
// killed; says on `landed` when the first rewrite is in place.
[[noreturn]] void RewriteBestScoreForever(const std::filesystem::path& dir, std::int32_t first, int landed) {
  HeadlessPlatform platform(dir.string());
  auto program = std::make_unique<Program>(platform);
  program->files.folder = dir.string();
  for (std::int32_t score = first;; ++score) {
    program->scores.hiScore = score;
    WriteHiScoreFile(*program);
    if (score == first && ::write(landed, "!", 1) != 1) ::_exit(1);
  }
}

// In a folder that takes new files each rewrite goes through a temporary;
// in one that takes none, zo.dat is written over in place.
TEST(Faults, KillsWhileTheBestScoreIsRewrittenNeverLeaveAPartialFile) {
  for (const bool takesNewFiles : {true, false}) {
    SCOPED_TRACE(takesNewFiles ? "temporary file" : "in place");
    const auto dir = FreshFolder("kill-loop");
    WriteFile(dir / "zo.dat", "1\r\n");
    if (!takesNewFiles) test::ShutFolder(dir, {"zo.dat"});
    std::mt19937 random(7);
    const std::regex whole("([0-9]+)\r\n");
    long long last = 1;
    int changed = 0;
    constexpr int kKills = 150;
    for (int k = 1; k <= kKills; ++k) {
      int landed[2];
      ASSERT_EQ(::pipe(landed), 0);
      std::fflush(nullptr);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        if (!takesNewFiles && !test::DropRootInChild()) ::_exit(99);
        RewriteBestScoreForever(dir, k * 1000000, landed[1]);
      }
      // The kill comes after the first rewrite, whenever the child gets to
      // it (a minute is the bound for a child that never runs), and then at
      // a moment anywhere in the rewrites that follow.
      pollfd wait{landed[0], POLLIN, 0};
      char signal = 0;
      const bool firstLanded = ::poll(&wait, 1, 60000) == 1 && ::read(landed[0], &signal, 1) == 1;
      ::close(landed[0]);
      ::close(landed[1]);
      if (firstLanded) {
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(random)));
      }
      ::kill(child, SIGKILL);  // a child that failed has already ended
      int raw = 0;
      ASSERT_EQ(::waitpid(child, &raw, 0), child);
      ASSERT_TRUE(firstLanded) << "the child saved nothing in a minute; status " << raw;

      const std::string text = ReadFile(dir / "zo.dat");
      std::smatch match;
      ASSERT_TRUE(std::regex_match(text, match, whole)) << "after kill " << k << ": \"" << text << "\"";
      // The last whole value the killed process wrote, or the one before it.
      const long long value = std::stoll(match[1].str());
      ASSERT_GE(value, last) << "after kill " << k;
      if (value != last) ++changed;
      last = value;
    }
    test::OpenFolder(dir);
    // Every kill came after a rewrite had landed, so each one left a new value.
    EXPECT_EQ(changed, kKills);
    // Cut-short saves do not pile up: at most one temporary beside zo.dat.
    int others = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) others += entry.path().filename() != "zo.dat";
    EXPECT_LE(others, takesNewFiles ? 1 : 0);
    // The program reads the survivor back.
    HeadlessPlatform platform(dir.string());
    auto program = std::make_unique<Program>(platform);
    program->files.folder = dir.string();
    ReadOrCreateHiScoreFile(*program);
    EXPECT_EQ(program->scores.hiScore, last);
  }
}

TEST(Faults, ScreenshotsThatCannotBeWrittenAreSkippedAndPlayGoesOn) {
  const auto dir = FreshFolder("no-screenshots");
  // Folders where the pictures would go: no one can write them as files.
  std::filesystem::create_directory(dir / "screenshot.png");
  std::filesystem::create_directory(dir / "screenshot.jpg");
  const auto errors = dir.parent_path() / (dir.filename().string() + "-errors.txt");
  const int status = RunInChild(
      [&] {
        // F10 on the title, then in play while the base moves and fires.
        const char* script = "1 tap f10\n2 tap space\n20 tap f10\n21 down right\n30 tap f10\n31 tap space\n";
        bool playing = false;
        const int end = RunInProcess(dir, script, 60, [&](Program& program, long long) {
          playing = program.current == ScreenId::Game && program.game.baseX > 40.0f;
        });
        return end == -1 && playing ? 0 : 1;
      },
      errors, false);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile(errors), "");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "screenshot.png"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "screenshot.jpg"));
}

TEST(Faults, ProgramFolderThatTakesNoFilesFallsBackToTheUsersFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the lookup as a user who cannot write here";
  const auto home = FreshFolder("user-data");
  ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
  const auto chosen = home.parent_path() / (home.filename().string() + "-chosen.txt");
  // The test program's own folder belongs to root; the user 65534 cannot
  // create files in it.
  const int status = RunInChild(
      [&] {
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        std::string problem;
        const std::string folder = FindSdlDataFolder(problem);
        std::fputs(folder.c_str(), stderr);
        return CanCreateFilesIn(folder) ? 0 : 1;
      },
      chosen);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile(chosen), (home / "zenthopulas").string());
}

// The SDL platform as the game has it, with the test's folder for the files
// and a virtual clock so that the game runs at full speed.
class TestFolderAndClock : public Platform {
 public:
  TestFolderAndClock(std::unique_ptr<Platform> sdl, std::string folder)
      : sdl_(std::move(sdl)), folder_(std::move(folder)) {}

  void OpenDisplay(const DisplayRequest& request) override { sdl_->OpenDisplay(request); }
  void CloseDisplay() override { sdl_->CloseDisplay(); }
  void Show(const Picture& picture, bool vsync) override { sdl_->Show(picture, vsync); }
  bool HasVerticalBlank() const override { return sdl_->HasVerticalBlank(); }
  void HideMousePointer() override { sdl_->HideMousePointer(); }
  std::uint64_t Ticks() override { return clock_; }
  void Sleep(std::uint32_t ms) override { clock_ += ms; }
  void TakeEvents(std::vector<InputEvent>& out) override { sdl_->TakeEvents(out); }
  void EnumerateJoysticks() override { sdl_->EnumerateJoysticks(); }
  bool ReadJoystick(JoystickReading& out) override { return sdl_->ReadJoystick(out); }
  int LoadSound(std::string_view name, std::span<const std::uint8_t> wav, bool loop) override {
    return sdl_->LoadSound(name, wav, loop);
  }
  void PlaySound(int sound, int channel) override { sdl_->PlaySound(sound, channel); }
  void SaveScreenshot(const Picture& picture, const std::string& folder, bool withAlpha) override {
    sdl_->SaveScreenshot(picture, folder, withAlpha);
  }
  void StopChannel(int channel) override { sdl_->StopChannel(channel); }
  std::string DataFolder() override { return folder_; }

 private:
  std::unique_ptr<Platform> sdl_;
  std::string folder_;
  std::uint64_t clock_ = 0;
};

void PushKey(SDL_Scancode key, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = key;
  SDL_PushEvent(&event);
}

TEST(Faults, GameIsPlayableWithoutSoundOrJoystickAndWithAJoystickUnpluggedInPlay) {
  struct Case {
    const char* name;
    const char* audioDriver;
    bool joystick;  // a game controller, unplugged in the middle of play
  };
  const Case cases[] = {
      {"no sound device and no joystick", "zo-no-such-driver", false},
      {"a joystick unplugged in play", "dummy", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dir = FreshFolder("sdl-play");
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, c.audioDriver, SDL_HINT_OVERRIDE);
    {
      TestFolderAndClock platform(MakeSdlPlatform(dir.string()), dir.string());
      if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is attached";
      int joystick = -1;
      if (c.joystick) {
        joystick = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
        ASSERT_GE(joystick, 0) << SDL_GetError();
      }
      auto program = std::make_unique<Program>(platform);
      bool movedLeft = false, fired = false, gameOver = false, backAtTitle = false, unplugged = false;
      program->afterPresent = [&](Program& p) {
        const GameState& g = p.game;
        if (p.current == ScreenId::Title && !gameOver) {
          PushKey(SDL_SCANCODE_SPACE, true);
          PushKey(SDL_SCANCODE_SPACE, false);
        } else if (p.current == ScreenId::Game && !fired) {
          if (c.joystick && !unplugged) unplugged = SDL_JoystickDetachVirtual(joystick) == 0;
          if (g.baseX > 30.0f) {
            PushKey(SDL_SCANCODE_LEFT, true);
          } else {
            movedLeft = true;
            PushKey(SDL_SCANCODE_LEFT, false);
            PushKey(SDL_SCANCODE_SPACE, true);
            PushKey(SDL_SCANCODE_SPACE, false);
          }
          fired = g.playerShotActive;
          if (fired) PushKey(SDL_SCANCODE_ESCAPE, true);
        } else if (p.current == ScreenId::GameOver) {
          gameOver = true;
        } else if (p.current == ScreenId::Title && gameOver) {
          backAtTitle = true;
          PushKey(SDL_SCANCODE_ESCAPE, false);
          PushKey(SDL_SCANCODE_ESCAPE, true);
        }
        if (p.platform.Ticks() > 60000) throw ProgramEnd{-1};  // a minute of play is far too long
      };
      EXPECT_EQ(RunProgram(*program), 0);
      EXPECT_TRUE(movedLeft);
      EXPECT_TRUE(fired);
      EXPECT_TRUE(gameOver);
      EXPECT_TRUE(backAtTitle);
      EXPECT_EQ(unplugged, c.joystick);
    }
    SDL_ClearHints();
  }
}

}  // namespace
}  // namespace zo
