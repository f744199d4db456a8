// What the programs are given to read that is not what it should be: a
// recording or script that is a folder, a FIFO, a device, empty or huge; a
// bad line full of terminal control bytes; empty option values; zo.cfg and
// zo.dat that are not small regular files; a temporary folder that cannot
// be made. Each ends at once with one line, and nothing is left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "recording/recording.h"
#include "support/sim_run.h"

namespace zo {
namespace {

namespace fs = std::filesystem;
using test::FreshFolder;
using test::ReadFile;
using test::WriteFile;

// The status stays -1 only when the shell itself did not exit normally. A program cut off by
// timeout's SIGKILL still shows up as the shell's own exit status.
struct Outcome {
  int status = -1;
  std::string err;
};

// Runs a program in `dir` with a shell's arguments and environment
// settings. The time limit only ends a program that wrongly waits.
Outcome RunIn(const fs::path& dir, const std::string& environment, const std::string& program,
            const std::string& args) {
  // The command changes into `dir` first, so relative names such as rec.txt and trace.jsonl land
  // there. The `environment` text comes right before the fixed variables as shell assignments. The
  // program's output and errors go to two files in `dir`.
  const std::string command = "cd '" + dir.string() + "' && " + environment + " SDL_VIDEODRIVER=dummy timeout -s KILL 60 " +
                              program + " " + args + " > out.txt 2> err.txt";
  const int raw = std::system(command.c_str());
  Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(dir / "err.txt")};
  // Both capture files are removed so that later checks of the folder see only what the program
  // itself left.
  fs::remove(dir / "out.txt");
  fs::remove(dir / "err.txt");
  return outcome;
}

// The names in `dir`, sorted.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  // The names are sorted so that comparisons with the expected lists do not depend on the order
  // the directory returns them in.
  std::sort(names.begin(), names.end());
  return names;
}

// This header carries "10\r\n" as the recording's zo.dat text and passes no value for the first
// argument.
std::string Header() { return RecordingHeader(std::nullopt, std::string("10\r\n")); }

TEST(InputFiles, RecordingsAndScriptsThatAreNotSmallRegularFilesAreRefusedInOneLine) {
  struct Kind {
    const char* name;
    void (*make)(const fs::path& path);
    const char* says;
    // The empty file and the oversized zo.dat line only fail as recordings, so the --input use
    // skips them.
    bool script;  // also refused as an input script
  };
  const Kind kinds[] = {
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "not a regular file", true},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file", true},
      {"a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "not a regular file", true},
      {"larger than any session",
       [](const fs::path& p) {
         WriteFile(p, "");
         // 64 << 20 is 67108864, so the file is 67108865 bytes, one byte past the limit the
         // message names.
         fs::resize_file(p, (64u << 20) + 1);  // a hole: no disk space taken
       },
       "larger than 64 MB", true},
      {"empty", [](const fs::path& p) { WriteFile(p, ""); }, "is empty", false},
      {"a zo.dat line larger than any zo.dat",
       [](const fs::path& p) {
         // A zo.dat text of 5000 bytes is over the 4096-byte limit, even though the rest of the
         // recording is well formed.
         WriteFile(p, RecordingHeader(std::nullopt, std::string(5000, '9')) + "1:1 down space\n5 end\n");
       },
       "zo.dat larger than 4096 bytes", false},
  };
  struct Use {
    const char* program;
    const char* option;
  };
  const Use uses[] = {{ZO_SIM_PATH, "--replay"}, {ZO_GAME_PATH, "--replay"}, {ZO_SIM_PATH, "--input"}};
  for (const Kind& kind : kinds) {
    for (const Use& use : uses) {
      if (std::string(use.option) == "--input" && !kind.script) continue;
      SCOPED_TRACE(std::string(kind.name) + ": " + use.program + " " + use.option);
      const auto dir = FreshFolder("input-kinds");
      // The program is pointed at this folder as TMPDIR, so any temporary folder it makes and
      // leaves behind shows up in the check on tmp below.
      fs::create_directory(dir / "tmp");
      kind.make(dir / "rec.txt");
      // A trace is asked for so that the folder check also proves the refusal comes before
      // trace.jsonl is created.
      const Outcome o = RunIn(dir, "TMPDIR='" + (dir / "tmp").string() + "'", use.program,
                            std::string(use.option) + " rec.txt --trace trace.jsonl");
      EXPECT_EQ(o.status, 2);
      EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
      EXPECT_NE(o.err.find("rec.txt"), std::string::npos) << o.err;
      EXPECT_NE(o.err.find(kind.says), std::string::npos) << o.err;
      // Only rec.txt and tmp may remain: no trace, no recording and no capture files.
      EXPECT_EQ(Names(dir), (std::vector<std::string>{"rec.txt", "tmp"}));
      EXPECT_TRUE(fs::is_empty(dir / "tmp"));
      fs::remove_all(dir);
    }
  }
}

TEST(InputFiles, ABadLineIsShownShortWithItsControlBytesEscaped) {
  // The literal is split after \x9b because a hex escape takes every hex digit that follows, so
  // without the split it would swallow "31".
  const std::string escapes = "\x1b]0;owned\x07\x1b[2J\x9b" "31m";
  // Each control byte appears as \x and two lowercase hex digits, and printable bytes are
  // unchanged.
  const std::string shown = "\\x1b]0;owned\\x07\\x1b[2J\\x9b31m";
  struct Case {
    const char* name;
    std::string text;
    const char* option;
    std::string says;
  };
  const Case cases[] = {
      {"recording", Header() + "1:1 down " + escapes + "\n5 end\n", "--replay", "unknown event: 1:1 down " + shown},
      {"script", "1 tap " + escapes + "\n", "--input", "unknown event: 1 tap " + shown},
      {"ten megabytes", "1 tap " + std::string(10 << 20, 'x') + "\n", "--input",
       "unknown event: 1 tap " + std::string(74, 'x') + "...\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dir = FreshFolder("bad-line");
    WriteFile(dir / "rec.txt", c.text);
    const Outcome o = RunIn(dir, "", ZO_SIM_PATH, std::string(c.option) + " rec.txt --frames 5");
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1);
    EXPECT_LT(o.err.size(), 200u);
    // Bytes from 0x7F up fail this check, either on the upper bound or, where char is signed, on
    // the lower one. So an unescaped 0x9b or ESC fails it.
    for (const char byte : o.err) EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7F)) << int(byte);
    fs::remove_all(dir);
  }
}

TEST(InputFiles, EmptyOptionValuesAreRefusedWithTheUsage) {
  const std::pair<const char*, const char*> cases[] = {
      {ZO_SIM_PATH, "--replay"}, {ZO_SIM_PATH, "--input"},  {ZO_SIM_PATH, "--dir"},
      {ZO_SIM_PATH, "--trace"},  {ZO_SIM_PATH, "--png-dir"}, {ZO_SIM_PATH, "--dump-assets"},
      {ZO_SIM_PATH, "--frames"}, {ZO_SIM_PATH, "--png-at"},  {ZO_SIM_PATH, "--record"},
      {ZO_GAME_PATH, "--replay"}, {ZO_GAME_PATH, "--record"}, {ZO_GAME_PATH, "--trace"},
  };
  for (const auto& [program, option] : cases) {
    SCOPED_TRACE(std::string(program) + " " + option);
    const auto dir = FreshFolder("empty-value");
    const bool sim = std::string(program) == ZO_SIM_PATH;
    // The sim also gets --frames 3, so an empty value that was wrongly accepted still ends the run
    // quickly.
    const Outcome o = RunIn(dir, "", program, std::string(option) + (sim ? " '' --frames 3" : " ''"));
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(std::string("missing value for ") + option), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("usage:"), std::string::npos) << o.err;
    // RunIn removed its own capture files, so any entry left here was written by the program.
    EXPECT_TRUE(fs::is_empty(dir)) << "nothing written into the current folder";
    fs::remove_all(dir);
  }
}

TEST(InputFiles, ATemporaryFolderThatCannotBeMadeIsNamedWithTheReasonAndNoTraceIsLeft) {
  // "missing" names nothing in the folder. "file" names the empty file made below, so a folder
  // cannot be created beneath it.
  const std::pair<const char*, const char*> reasons[] = {
      {"missing", "No such file or directory"},
      {"file", "Not a directory"},
  };
  for (const char* program : {ZO_SIM_PATH, ZO_GAME_PATH}) {
    for (const auto& [tmp, reason] : reasons) {
      SCOPED_TRACE(std::string(program) + ": TMPDIR " + tmp);
      const auto dir = FreshFolder("no-temporary");
      WriteFile(dir / "rec.txt", Header() + "1:1 down space\n5 end\n");
      WriteFile(dir / "file", "");
      const Outcome o = RunIn(dir, "TMPDIR='" + (dir / tmp).string() + "'", program, "--replay rec.txt --trace trace.jsonl");
      EXPECT_EQ(o.status, 2);
      EXPECT_NE(o.err.find("cannot make a temporary folder in " + (dir / tmp).string() + ": " + reason),
                std::string::npos)
          << o.err;
      EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
      // The list holds no trace.jsonl and no temporary folder, only what the test itself made.
      EXPECT_EQ(Names(dir), (std::vector<std::string>{"file", "rec.txt"}));
      fs::remove_all(dir);
    }
  }
}

// zo.cfg or zo.dat that no one can read as a small file and that cannot be
// replaced by one either: the game's own message for a file it cannot
// write, at once, and the thing itself left alone.
TEST(InputFiles, GameFilesThatAreNotRegularFilesEndTheProgramWithTheirMessage) {
  struct Case {
    const char* name;
    const char* file;
    void (*make)(const fs::path& path);
    const char* message;
  };
  const Case cases[] = {
      {"zo.dat a FIFO", "zo.dat", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "Cannot write score file"},
      {"zo.cfg a link to a device", "zo.cfg", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "Cannot write configuration file"},
      {"zo.dat a link to a device", "zo.dat", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "Cannot write score file"},
      {"zo.cfg a folder", "zo.cfg", [](const fs::path& p) { fs::create_directory(p); },
       "Cannot write configuration file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dir = FreshFolder("game-file-kinds");
    c.make(dir / c.file);
    // "--dir ." points the game's files at the test's folder, where the odd zo.cfg or zo.dat sits.
    const Outcome o = RunIn(dir, "", ZO_SIM_PATH, "--dir . --frames 5");
    EXPECT_EQ(o.status, 255);
    // The message is compared whole, so it must have no newline or prefix. The exit status is 255,
    // not the 2 of refused options.
    EXPECT_EQ(o.err, c.message);
    // symlink_status does not follow links, so this checks the entry itself. A link, FIFO or
    // folder is still not a regular file.
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(dir / c.file))) << "left as it was";
    struct stat zero {};
    ASSERT_EQ(::stat("/dev/zero", &zero), 0);
    // The link's target is still a character device, so nothing written through the link replaced
    // /dev/zero.
    EXPECT_TRUE(S_ISCHR(zero.st_mode));
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace zo
