// zo.cfg and zo.dat: first-run bytes, how file texts read, read-only files,
// the best-score rewrite rule and whole-or-nothing replacement.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "program/display_mode.h"
#include "frontend/title_screen.h"
#include "support/in_process_run.h"
#include "platform/headless/headless_platform.h"
#include "program/program.h"
#include "base/replace_file.h"
#include "program/settings_files.h"
#include "support/sim_run.h"

namespace zo {
namespace {

using test::CountOtherFiles;
using test::FreshFolder;
using test::OpenFolder;
using test::ShutFolder;
using test::ReadFile;
using test::RunInChild;
using test::RunInProcess;
using test::WriteFile;

// The text is 4 + 12 + 12 = 28 bytes: depth 16, a scale of 1 or 2 depending on fixedScaleDisplay,
// then 1, 1, 1 and 4.
const std::string kFreshSettings = std::string("16\r\n") +
                                   (fixedScaleDisplay == 1 ? "1.00000000" : "2.00000000") +
                                   "\r\n1\r\n1\r\n1\r\n4\r\n";

TEST(SettingsFiles, FirstRunCreatesBothFilesBeforeTheFirstTitleFrame) {
  const auto dir = FreshFolder("first-run");
  std::string settingsAtFirstFrame = "missing";
  std::string scoreAtFirstFrame = "missing";
  int hiScore = 0;
  // The files are read inside the first present's callback, so they must already exist by then.
  // The run ends after that one present with status -1.
  const int status = RunInProcess(dir, "", 1, [&](Program& program, long long) {
    settingsAtFirstFrame = ReadFile(dir / "zo.cfg");
    scoreAtFirstFrame = ReadFile(dir / "zo.dat");
    hiScore = program.scores.hiScore;
    EXPECT_EQ(program.current, ScreenId::Title);
    EXPECT_EQ(program.screen.SDepth, 16);
    EXPECT_EQ(program.screen.Scale, fixedScaleDisplay == 1 ? 1.0f : 2.0f);
    EXPECT_EQ(program.settings.bunkerCount, 4);
  });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(settingsAtFirstFrame, kFreshSettings);
  EXPECT_EQ(settingsAtFirstFrame.size(), 28u);
  EXPECT_EQ(scoreAtFirstFrame, "1000\r\n");
  EXPECT_EQ(hiScore, 1000);
  EXPECT_EQ(CountOtherFiles(dir, {"zo.cfg", "zo.dat"}), 0);
}

struct SettingsCase {
  const char* name;
  std::string text;
  int depth;
  float scale;
  int style, backdrop, colourMode, bunkerCount;
};

TEST(SettingsFiles, FileTextsGiveTheirValuesAndStayUnchanged) {
  using namespace std::string_literals;
  // Worked readings: "16.9" gives 16, "$1F" 31 and "%101" 5. "1\r6\r\r\n" gives 16 because
  // carriage returns are skipped, and "4\r2" gives 42. 4294967297 wraps to 1, and 2147483648 to
  // -2147483648. A zero byte ends a line, so the empty text after "3\0" makes colourMode 0 and "1"
  // becomes bunkerCount. Lines that are missing read as 0.
  const SettingsCase cases[] = {
      {"crlf", "0\r\n3.20000005\r\n2\r\n3\r\n0\r\n2\r\n", 0, 3.2f, 2, 3, 0, 2},
      {"lf only", "0\n3.20000005\n2\n3\n0\n2\n", 0, 3.2f, 2, 3, 0, 2},
      {"three lines", "0\n1.0\n2", 0, 1.0f, 2, 0, 0, 0},
      {"empty file", "", 0, 0.0f, 0, 0, 0, 0},
      {"forms", "16.9\r\n2.5x\r\n$1F\r\n%101\r\n 01234 \r\n12x\r\n", 16, 2.5f, 31, 5, 1234, 12},
      {"signs and spaces", "\t-0.9\n  -1.5\n-7\n+3\n\v 9\nabc\n", 0, -1.5f, -7, 3, 9, 0},
      {"zero byte ends a line", "32\0ignored?\n2\n3\0\n1\n0\n"s, 32, 0.0f, 2, 3, 0, 1},
      {"carriage returns anywhere", "1\r6\r\r\n\r2.0\n4\r2\n1\n1\n", 16, 2.0f, 42, 1, 1, 0},
      {"32-bit wrapping", "16\n1\n4294967297\n$FFFFFFFF\n-2147483648\n2147483648\n", 16, 1.0f, 1, -1,
       -2147483647 - 1, -2147483647 - 1},
      {"real text truncated toward zero", "1e1\n1e-3\n1\n1\n1\n4\n", 10, 0.001f, 1, 1, 1, 4},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dir = FreshFolder("settings-read");
    WriteFile(dir / "zo.cfg", c.text);
    HeadlessPlatform platform(dir.string());
    auto program = std::make_unique<Program>(platform);
    program->files.folder = dir.string();
    ReadOrCreateSettingsFile(*program);
    EXPECT_EQ(program->screen.SDepth, c.depth);
    EXPECT_EQ(program->screen.Scale, c.scale);
    EXPECT_EQ(program->settings.style, c.style);
    EXPECT_EQ(program->settings.backdrop, c.backdrop);
    EXPECT_EQ(program->settings.colourMode, c.colourMode);
    EXPECT_EQ(program->settings.bunkerCount, c.bunkerCount);
    // drawAlpha is 0.8 whatever the file holds.
    EXPECT_EQ(program->settings.drawAlpha, 0.8f);
    // Reading never rewrites zo.cfg, even when its text is irregular or short.
    EXPECT_EQ(ReadFile(dir / "zo.cfg"), c.text);
  }
}

TEST(SettingsFiles, BestScoreTextsGiveTheirValues) {
  using namespace std::string_literals;
  // Only the first line counts: "\r\n99" gives 0, "-5\n7\n" gives -5, and "$10\0 5" stops at the
  // zero byte with hex 10, which is 16.
  const std::pair<std::string, int> cases[] = {
      {" 01234 \r\n", 1234}, {"12x", 12}, {"", 0}, {"-5\n7\n", -5}, {"$10\0 5"s, 16}, {"\r\n99", 0},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    const auto dir = FreshFolder("score-read");
    WriteFile(dir / "zo.dat", text);
    HeadlessPlatform platform(dir.string());
    auto program = std::make_unique<Program>(platform);
    program->files.folder = dir.string();
    ReadOrCreateHiScoreFile(*program);
    EXPECT_EQ(program->scores.hiScore, value);
    EXPECT_EQ(ReadFile(dir / "zo.dat"), text);
  }
}

TEST(SettingsFiles, CurrentValuesAreWrittenAsTheirTexts) {
  const auto dir = FreshFolder("settings-write");
  HeadlessPlatform platform(dir.string());
  auto program = std::make_unique<Program>(platform);
  program->files.folder = dir.string();
  program->screen.SDepth = 0;
  program->screen.Scale = 3.2f;
  program->settings.style = -3;
  program->settings.backdrop = 0;
  program->settings.colourMode = 7;
  program->settings.bunkerCount = 2;
  WriteSettingsFile(*program);
  // The scale is written with eight decimals of the float's value, so 3.2f comes out as
  // 3.20000005. Each line ends in CRLF.
  EXPECT_EQ(ReadFile(dir / "zo.cfg"), "0\r\n3.20000005\r\n-3\r\n0\r\n7\r\n2\r\n");
  program->scores.hiScore = 123456;
  WriteHiScoreFile(*program);
  EXPECT_EQ(ReadFile(dir / "zo.dat"), "123456\r\n");
  EXPECT_EQ(CountOtherFiles(dir, {"zo.cfg", "zo.dat"}), 0);
}

TEST(SettingsFiles, BestScoreIsRewrittenOnlyForAHigherScore) {
  const auto dir = FreshFolder("best-score");
  // An equal score must leave the LF-only file untouched; only a higher score rewrites it, and
  // then with CRLF.
  WriteFile(dir / "zo.dat", "1500\n");  // LF only: any rewrite would show
  HeadlessPlatform platform(dir.string());
  auto program = std::make_unique<Program>(platform);
  program->files.folder = dir.string();
  ReadOrCreateHiScoreFile(*program);
  program->scores.score = 1500;
  EnterTitle(*program);
  EXPECT_EQ(program->scores.hiScore, 1500);
  EXPECT_EQ(ReadFile(dir / "zo.dat"), "1500\n");
  program->scores.score = 1501;
  EnterTitle(*program);
  EXPECT_EQ(program->scores.hiScore, 1501);
  EXPECT_EQ(ReadFile(dir / "zo.dat"), "1501\r\n");
}

struct ReadOnlyCase {
  const char* name;
  const char* file;
  const char* message;
  // Runs in the child; returns the exit status.
  int (*body)(const std::string& dir);
};

// Starts the program with no script and runs a single present.
int StartProgram(const std::string& dir) { return RunInProcess(dir, "", 1); }

int LeaveOptionsScreen(const std::string& dir) {
  // "OPTIONS" selected on the title; zo.cfg turns read-only while the options
  // screen is shown; Escape leaves it.
  return RunInProcess(dir, "1 tap down\n2 tap space\n5 tap escape\n", 20, [&](Program&, long long present) {
    // At present 4 the options screen is showing; the Escape at present 5 then has to save into
    // the now read-only zo.cfg.
    if (present == 4) ::chmod((dir + "/zo.cfg").c_str(), 0444);
  });
}

// Turns the ProgramEnd thrown by a failed save into the child's exit status, or returns 0 when the
// save succeeds.
int WriteBestScore(const std::string& dir) {
  HeadlessPlatform platform(dir);
  auto program = std::make_unique<Program>(platform);
  program->files.folder = dir;
  program->scores.hiScore = 5000;
  try {
    WriteHiScoreFile(*program);
  } catch (const ProgramEnd& end) {
    return end.status;
  }
  return 0;
}

TEST(SettingsFiles, ReadOnlyFileEndsTheProgramWithItsMessageAndStaysUntouched) {
  const ReadOnlyCase cases[] = {
      {"settings at start-up", "zo.cfg", "Cannot write configuration file", StartProgram},
      {"best score at start-up", "zo.dat", "Cannot write score file", StartProgram},
      {"settings on leaving the options", "zo.cfg", "Cannot write configuration file", LeaveOptionsScreen},
      {"best score rewrite", "zo.dat", "Cannot write score file", WriteBestScore},
  };
  for (const ReadOnlyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dir = FreshFolder("read-only");
    WriteFile(dir / "zo.cfg", kFreshSettings);
    WriteFile(dir / "zo.dat", "1000\r\n");
    if (::geteuid() == 0) {
      // The child runs unprivileged; the folder and files are its own, so
      // only the read-only mode stands in the way of a replacement.
      for (const auto& path : {dir, dir / "zo.cfg", dir / "zo.dat"}) ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    const std::string before = ReadFile(dir / c.file);
    // For LeaveOptionsScreen the file is made read-only inside the run, so the writes at start-up
    // still succeed.
    if (c.body != LeaveOptionsScreen) ::chmod((dir / c.file).c_str(), 0444);
    const auto errors = dir.parent_path() / (dir.filename().string() + "-errors.txt");
    const int status = RunInChild([&] { return c.body(dir.string()); }, errors);
    // A save refused by the read-only mode must end the child with status 255, print exactly that
    // file's message and keep the old bytes, with no temporary left over.
    EXPECT_EQ(status, 255);
    EXPECT_EQ(ReadFile(errors), c.message);
    EXPECT_EQ(ReadFile(dir / c.file), before);
    EXPECT_EQ(CountOtherFiles(dir, {"zo.cfg", "zo.dat"}), 0);
  }
}

int WriteWithFileSizeLimit(const std::function<void()>& write) {
  // Writes past 8 bytes fail with EFBIG instead of raising a signal: a full
  // disk in miniature.
  std::signal(SIGXFSZ, SIG_IGN);
  // The limit is 8 bytes: the 28-byte zo.cfg and the 10-byte "12345678\r\n" exceed it, while the
  // 6-byte "7000\r\n" fits.
  const rlimit limit{8, 8};
  // Status 97 shows the limit could not be set; otherwise the status comes from a ProgramEnd or is
  // 0.
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 97;
  try {
    write();
  } catch (const ProgramEnd& end) {
    return end.status;
  }
  return 0;
}

// In a folder that takes new files the new bytes go to a temporary; in one
// that takes none they are written over the old ones in place. Either way a
// write the file-size limit refuses leaves the old bytes, whether it was
// refused before the first byte (a longer file) or part way (one as long).
TEST(SettingsFiles, FailedWriteKeepsTheOldFileWholeAndGoesOn) {
  const std::string oldSettings = "0\r\n1.00000000\r\n2\r\n3\r\n0\r\n1\r\n";
  for (const bool takesNewFiles : {true, false}) {
    SCOPED_TRACE(takesNewFiles ? "temporary file" : "in place");
    const auto dir = FreshFolder("full-disk");
    WriteFile(dir / "zo.cfg", oldSettings);
    WriteFile(dir / "zo.dat", "1000\r\n");
    if (!takesNewFiles) ShutFolder(dir, {"zo.cfg", "zo.dat"});
    const auto errors = dir.parent_path() / (dir.filename().string() + "-errors.txt");
    const int status = RunInChild(
        [&] {
          return WriteWithFileSizeLimit([&] {
            HeadlessPlatform platform(dir.string());
            auto program = std::make_unique<Program>(platform);
            program->files.folder = dir.string();
            WriteSettingsFile(*program);  // 28 bytes over 28: more than the limit
            program->scores.hiScore = 12345678;
            WriteHiScoreFile(*program);   // 10 bytes over 6: more than the limit
            // Status 3 would show that the refused write changed zo.dat.
            if (ReadFile(dir / "zo.dat") != "1000\r\n") throw ProgramEnd{3};
            program->scores.hiScore = 7000;
            WriteHiScoreFile(*program);   // 6 bytes: within it
          });
        },
        errors, !takesNewFiles);
    OpenFolder(dir);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(errors), "");
    EXPECT_EQ(ReadFile(dir / "zo.cfg"), oldSettings);
    EXPECT_EQ(ReadFile(dir / "zo.dat"), "7000\r\n");
    EXPECT_EQ(CountOtherFiles(dir, {"zo.cfg", "zo.dat"}), 0);
  }
}

TEST(SettingsFiles, ReplacementKeepsTheFileMode) {
  const auto dir = FreshFolder("mode");
  WriteFile(dir / "zo.cfg", "old");
  ::chmod((dir / "zo.cfg").c_str(), 0640);
  // The replaced file must keep mode 0640 rather than take the default mode of a new file.
  EXPECT_EQ(SaveFile((dir / "zo.cfg").string(), "new\r\n"), SaveResult::Saved);
  struct stat info {};
  ASSERT_EQ(::stat((dir / "zo.cfg").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(ReadFile(dir / "zo.cfg"), "new\r\n");
}

// zo.cfg as a symbolic link into a player's dotfiles: the save replaces the
// link's target, whole, through a temporary beside the target, and leaves
// the link (and any link in between) in place.
TEST(SettingsFiles, SavingThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink) {
  namespace fs = std::filesystem;
  struct LinkCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link (in the game's folder) -> target
    bool targetExists;
  };
  const LinkCase cases[] = {
      {"absolute", {{"zo.cfg", "@/dotfiles/zo.cfg"}}, true},
      {"relative", {{"zo.cfg", "../dotfiles/zo.cfg"}}, true},
      {"chain", {{"zo.cfg", "middle"}, {"middle", "../dotfiles/zo.cfg"}}, true},
      {"dangling", {{"zo.cfg", "../dotfiles/zo.cfg"}}, false},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto root = FreshFolder(std::string("link-") + c.name);
    fs::create_directories(root / "game");
    fs::create_directories(root / "dotfiles");
    if (c.targetExists) WriteFile(root / "dotfiles" / "zo.cfg", "old");
    for (const auto& [link, target] : c.links) {
      // A leading '@' marks an absolute target: "@/dotfiles/zo.cfg" becomes
      // root/"dotfiles/zo.cfg", while other targets stay relative to the link.
      const std::string resolved = target[0] == '@' ? (root / target.substr(2)).string() : target;
      fs::create_symlink(resolved, root / "game" / link);
    }
    EXPECT_EQ(SaveFile((root / "game" / "zo.cfg").string(), "new\r\n"), SaveResult::Saved);
    EXPECT_EQ(ReadFile(root / "dotfiles" / "zo.cfg"), "new\r\n");
    for (const auto& [link, target] : c.links) EXPECT_TRUE(fs::is_symlink(root / "game" / link)) << link;
    // The temporary must sit beside the target and be gone afterwards, in both the dotfiles folder
    // and the game folder.
    EXPECT_EQ(CountOtherFiles(root / "dotfiles", {"zo.cfg"}), 0);
    EXPECT_EQ(CountOtherFiles(root / "game", {"zo.cfg", "middle"}), 0);
  }
}

TEST(SettingsFiles, ALinkLoopIsNotReplaced) {
  namespace fs = std::filesystem;
  const auto dir = FreshFolder("link-loop");
  fs::create_symlink("b", dir / "zo.cfg");
  fs::create_symlink("zo.cfg", dir / "b");
  // A link loop cannot be opened: SaveFile reports CannotOpen and leaves both links as they were.
  EXPECT_EQ(SaveFile((dir / "zo.cfg").string(), "new\r\n"), SaveResult::CannotOpen);
  EXPECT_TRUE(fs::is_symlink(dir / "zo.cfg"));
  EXPECT_EQ(fs::read_symlink(dir / "zo.cfg"), "b");
  EXPECT_EQ(CountOtherFiles(dir, {"zo.cfg", "b"}), 0);
}

TEST(SettingsFiles, FolderThatTakesNoFileEndsTheProgram) {
  const auto dir = FreshFolder("no-folder");
  const auto errors = dir.parent_path() / (dir.filename().string() + "-errors.txt");
  // Pointing the game at a folder that does not exist must end the program with status 255 and the
  // configuration-file message.
  const int status = RunInChild([&] { return StartProgram((dir / "missing").string()); }, errors, false);
  EXPECT_EQ(status, 255);
  EXPECT_EQ(ReadFile(errors), "Cannot write configuration file");
}


TEST(SettingsFiles, WritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
  const auto dir = FreshFolder("in-place");
  WriteFile(dir / "zo.cfg", kFreshSettings);
  // Only zo.cfg exists in the shut folder, so the save has to write over it in place.
  ShutFolder(dir, {"zo.cfg"});
  const auto errors = dir.parent_path() / (dir.filename().string() + "-errors.txt");
  const int status = RunInChild(
      [&] {
        HeadlessPlatform platform(dir.string());
        auto program = std::make_unique<Program>(platform);
        program->files.folder = dir.string();
        program->screen.Scale = 1.0f;
        program->settings.style = 3;
        WriteSettingsFile(*program);
        return 0;
      },
      errors);
  OpenFolder(dir);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile(errors), "");
  // Apart from the scale of 1 and style 3 set above, the values are the fresh Program's own, since
  // no file was read.
  EXPECT_EQ(ReadFile(dir / "zo.cfg"), "16\r\n1.00000000\r\n3\r\n1\r\n1\r\n4\r\n");
  EXPECT_EQ(CountOtherFiles(dir, {"zo.cfg"}), 0);
}

}  // namespace
}  // namespace zo
