// Both programs started with standard error (or all three standard streams)
// closed: the first file a program opens must not take the closed stream's
// number, or the messages meant for the stream would go into that file. The
// trace shows it: it holds exactly its own lines.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/sim_run.h"

namespace zo {
namespace {

namespace fs = std::filesystem;

TEST(StandardStreams, AClosedStreamTakesNoFileOfTheProgram) {
  struct Case {
    const char* name;
    std::string run;         // the program, its arguments and environment
    const char* closing;     // the shell's redirections
    int status;
    const char* trace;
  };
  const std::string sim = std::string(ZO_SIM_PATH) + " --dir . --frames 5 --trace trace.jsonl";
  // With no display the game ends at start-up with a message on standard error.
  const std::string game = "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR SDL_VIDEODRIVER=x11 "
                           "SDL_AUDIODRIVER=dummy HOME=home ./zenthopulas --trace trace.jsonl";
  const Case cases[] = {
      // zo.cfg cannot be read or written: the game's message on standard error.
      {"runner, standard error closed", sim, "2>&-", 255, "{\"exit\":255}\n"},
      {"runner, all three closed", sim, "<&- >&- 2>&-", 255, "{\"exit\":255}\n"},
      {"game, standard error closed", game, "2>&-", 1, "{\"exit\":1}\n"},
      {"game, all three closed", game, "<&- >&- 2>&-", 1, "{\"exit\":1}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dir = test::FreshFolder("closed-streams");
    fs::create_directory(dir / "zo.cfg");
    fs::create_directory(dir / "home");
    fs::copy_file(ZO_GAME_PATH, dir / "zenthopulas");
    // The limit only ends a program that wrongly waits.
    const std::string command = "cd '" + dir.string() + "' && timeout -s KILL 60 " + c.run + " " + c.closing;
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), c.status);
    EXPECT_EQ(test::ReadFile(dir / "trace.jsonl"), c.trace);
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace zo
