// Two runs of the game saving into one folder at the same time: the best
// score on disk never goes down, and zo.cfg is always one run's whole file,
// in a folder that takes new files and in one that takes none (written in
// place).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/in_process_run.h"
#include "platform/headless/headless_platform.h"
#include "base/file_read.h"
#include "program/program.h"
#include "base/replace_file.h"
#include "program/settings_files.h"
#include "base/text.h"
#include "support/sim_run.h"

namespace zo {
namespace {

using test::FreshFolder;
using test::ReadFile;
using test::WriteFile;

constexpr int kSaves = 200;

std::string Line(const std::string& text) { return text + "\r\n"; }

// zo.cfg as each of the two runs writes it; of different lengths, so that
// the bytes of one written over the other would show.
const std::string kSettings[2] = {"16\r\n1.00000000\r\n1\r\n1\r\n1\r\n4\r\n",
                                  "0\r\n1.00000000\r\n3\r\n-2147483648\r\n0\r\n2\r\n"};

// zo.cfg or zo.dat as the game reads it at start-up.
std::string ReadAsTheGameDoes(const std::filesystem::path& path) {
  return ReadBetweenSaves(path.string(), kGameFileLimit).bytes;
}

// One run: when `go` says so, saves its settings and a best score of its
// own (run 0 the even ones, run 1 the odd ones) kSaves times, reading both
// files back after each save. Ends with status 1 when a read finds the best
// score lower than one read before, 2 when zo.cfg is not one run's whole
// file.
[[noreturn]] void SaveOverAndOver(const std::filesystem::path& dir, int run, int go) {
  HeadlessPlatform platform(dir.string());
  auto program = std::make_unique<Program>(platform);
  program->files.folder = dir.string();
  program->screen.SDepth = run == 0 ? 16 : 0;
  program->screen.Scale = 1.0f;
  program->settings.style = run == 0 ? 1 : 3;
  program->settings.backdrop = run == 0 ? 1 : -2147483647 - 1;
  program->settings.colourMode = run == 0 ? 1 : 0;
  program->settings.bunkerCount = run == 0 ? 4 : 2;
  char start = 0;
  if (::read(go, &start, 1) != 1) ::_exit(3);
  std::int32_t seen = 0;
  for (int i = 0; i < kSaves; ++i) {
    program->scores.hiScore = 1000 + 2 * i + run;
    WriteHiScoreFile(*program);
    WriteSettingsFile(*program);
    const std::string best = ReadAsTheGameDoes(dir / "zo.dat");
    const std::int32_t now = ReadHiScoreText(best);
    if (now < seen || best != Line(IntegerText(now))) ::_exit(1);
    seen = now;
    const std::string settings = ReadAsTheGameDoes(dir / "zo.cfg");
    if (settings != kSettings[0] && settings != kSettings[1]) ::_exit(2);
  }
  ::_exit(0);
}

TEST(Saves, TwoRunsSavingAtOnceKeepTheBestScoreAndWholeSettings) {
  for (const bool takesNewFiles : {true, false}) {
    SCOPED_TRACE(takesNewFiles ? "temporary files" : "in place");
    const auto dir = FreshFolder("two-runs");
    WriteFile(dir / "zo.cfg", kSettings[0]);
    WriteFile(dir / "zo.dat", "1000\r\n");
    if (!takesNewFiles) test::ShutFolder(dir, {"zo.cfg", "zo.dat"});
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::fflush(nullptr);
    pid_t runs[2];
    for (int run = 0; run < 2; ++run) {
      runs[run] = ::fork();
      ASSERT_GE(runs[run], 0);
      if (runs[run] == 0) {
        ::close(go[1]);
        if (!takesNewFiles && !test::DropRootInChild()) ::_exit(99);
        SaveOverAndOver(dir, run, go[0]);
      }
    }
    // Both start together: one byte each.
    ASSERT_EQ(::write(go[1], "!!", 2), 2);
    ::close(go[0]);
    ::close(go[1]);
    for (const pid_t run : runs) {
      int raw = 0;
      ASSERT_EQ(::waitpid(run, &raw, 0), run);
      EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "status " << raw;
    }
    test::OpenFolder(dir);
    // The best of both runs' scores: run 1's last.
    EXPECT_EQ(ReadFile(dir / "zo.dat"), Line(IntegerText(1000 + 2 * (kSaves - 1) + 1)));
    const std::string settings = ReadFile(dir / "zo.cfg");
    EXPECT_TRUE(settings == kSettings[0] || settings == kSettings[1]) << settings;
    EXPECT_EQ(test::CountOtherFiles(dir, {"zo.cfg", "zo.dat"}), 0);
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
}  // namespace zo
