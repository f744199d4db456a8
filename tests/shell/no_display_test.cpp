// The game with no display to show on: one line on the standard error
// stream and status 1, before any file is written; a replay's temporary
// folder is removed again and no recording is left.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "recording/recording.h"
#include "support/sim_run.h"

namespace zo {
namespace {

namespace fs = std::filesystem;

bool HasDrmCard() {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().rfind("card", 0) == 0) return true;
  }
  return false;
}

TEST(NoDisplay, EndsWithOneLineBeforeWritingAnyFile) {
  struct Case {
    const char* environment;  // besides no X11 or Wayland display
    const char* says;
  };
  const Case cases[] = {
      {"-u SDL_VIDEODRIVER", "zenthopulas: no display could be opened: no X11 or Wayland display was found. "},
      {"SDL_VIDEODRIVER=x11", "zenthopulas: the video driver in SDL_VIDEODRIVER could not start: x11 not available. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment);
    if (std::string(c.environment) == "-u SDL_VIDEODRIVER" && HasDrmCard()) {
      // SDL may rightly show the game on this machine's console screen.
      std::cout << "skipped: a DRM card is present\n";
      continue;
    }
    const fs::path dir = fs::temp_directory_path() / ("zo-no-display-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "home");
    fs::copy_file(ZO_GAME_PATH, dir / "zenthopulas");
    // The game ends at once; the limit only keeps a game that wrongly runs
    // on from holding up the suite.
    const std::string command = "cd '" + dir.string() + "' && timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY " +
                                "-u XDG_RUNTIME_DIR " + c.environment + " HOME='" + (dir / "home").string() +
                                "' XDG_DATA_HOME='" + (dir / "home").string() +
                                "' SDL_AUDIODRIVER=dummy ./zenthopulas 2> stderr.txt";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    const std::string errors = test::ReadFile(dir / "stderr.txt");
    EXPECT_EQ(errors.rfind(c.says, 0), 0u) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"home", "stderr.txt", "zenthopulas"}));
    fs::remove_all(dir);
  }
}

TEST(NoDisplay, CleansUpBeforeEnding) {
  const fs::path dir = fs::temp_directory_path() / ("zo-no-display-clean-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "tmp");
  fs::copy_file(ZO_GAME_PATH, dir / "zenthopulas");
  test::WriteFile(dir / "rec.txt", RecordingHeader(std::nullopt, std::string("10\r\n")) + "1:1 down space\n5 end\n");
  struct Case {
    const char* args;
    const char* leaves;  // besides the game, rec.txt, stderr.txt and the empty tmp
  };
  const Case cases[] = {
      {"--replay rec.txt", ""},
      {"--record new.txt", ""},
      {"--replay rec.txt --trace trace.jsonl", "trace.jsonl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // An explicit driver that cannot start ends the game the same way on
    // every machine; the limit only keeps a game that runs on from holding
    // up the suite.
    const std::string command = "cd '" + dir.string() + "' && timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY " +
                                "-u XDG_RUNTIME_DIR SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy TMPDIR='" +
                                (dir / "tmp").string() + "' HOME='" + (dir / "tmp").string() +
                                "' ./zenthopulas " + c.args + " 2> stderr.txt";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    const std::string errors = test::ReadFile(dir / "stderr.txt");
    EXPECT_EQ(errors.rfind("zenthopulas: the video driver in SDL_VIDEODRIVER could not start: ", 0), 0u) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) files.push_back(entry.path().filename().string());
    std::vector<std::string> expected{"rec.txt", "stderr.txt", "tmp", "zenthopulas"};
    if (c.leaves[0] != '\0') expected.push_back(c.leaves);
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
    // The trace of a game that could not start ends with its status.
    if (fs::exists(dir / "trace.jsonl")) {
      EXPECT_EQ(test::ReadFile(dir / "trace.jsonl"), "{\"exit\":1}\n");
    }
    fs::remove(dir / "trace.jsonl");
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zo
