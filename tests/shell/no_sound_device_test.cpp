// The game on a machine without a sound device: it plays on, silently, and
// says so in one line of its own on the standard error stream, however
// much the sound library would have to say about its search.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "recording/recording.h"
#include "support/sim_run.h"

namespace zo {
namespace {

namespace fs = std::filesystem;

TEST(NoSoundDevice, StartsWithOneLineAndPlays) {
  const fs::path dir = fs::temp_directory_path() / ("zo-no-sound-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "tmp");
  fs::copy_file(ZO_GAME_PATH, dir / "zenthopulas");
  // A short replay ends the game by itself, with a shot fired in play.
  test::WriteFile(dir / "rec.txt", RecordingHeader(std::nullopt, std::nullopt) +
                                       "30 tap space\n90 down space\n92 up space\n120 end\n");
  // ALSA asked for a device that no machine has: its configuration search
  // fails whether or not the machine has a sound card.
  const char* drivers[] = {"SDL_AUDIODRIVER=alsa AUDIODEV=zo-no-such-device", "SDL_AUDIODRIVER=zo-no-such-driver"};
  for (const char* driver : drivers) {
    SCOPED_TRACE(driver);
    // The limit only keeps a game that wrongly runs on from holding up the
    // suite; the replay takes two seconds.
    const std::string command = "cd '" + dir.string() + "' && timeout 120 env SDL_VIDEODRIVER=dummy " + driver +
                                " TMPDIR='" + (dir / "tmp").string() + "' HOME='" + (dir / "tmp").string() +
                                "' ./zenthopulas --replay rec.txt > stdout.txt 2> stderr.txt";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    const std::string errors = test::ReadFile(dir / "stderr.txt");
    EXPECT_EQ(errors.rfind("zenthopulas: no sound device could be opened (", 0), 0u) << errors;
    EXPECT_NE(errors.find("); playing without sound\n"), std::string::npos) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    EXPECT_EQ(test::ReadFile(dir / "stdout.txt"), "");
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zo
