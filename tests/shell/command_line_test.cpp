// Both programs' command lines: help, version, bad options and unusable
// paths; and damaged recordings, each refused with one line naming the file
// and the line, status 2, and nothing written anywhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program/display_mode.h"
#include "recording/recording.h"
#include "support/sim_run.h"

namespace zo {
namespace {

// status stays -1 when the program did not exit normally.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a program with arguments; TMPDIR points at `tmp`.
Outcome RunProgramWith(const std::filesystem::path& dir, const std::string& program, const std::string& args,
            const std::filesystem::path& tmp) {
  // The cd makes out.txt, err.txt and relative paths land in dir. The dummy SDL video driver lets
  // the game run with no display.
  const std::string command = "cd '" + dir.string() + "' && TMPDIR='" + tmp.string() + "' SDL_VIDEODRIVER=dummy " +
                              program + " " + args + " > out.txt 2> err.txt";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::ReadFile(dir / "out.txt"), test::ReadFile(dir / "err.txt")};
}

// An empty expected text always matches, since find("") returns 0.
TEST(CommandLine, HelpVersionAndBadOptionsOfBothPrograms) {
  const auto dir = test::FreshFolder("command-line");
  struct Case {
    const char* program;
    const char* args;
    int status;
    const char* out;  // in standard output
    const char* err;  // in standard error
  };
  const Case cases[] = {
      {ZO_SIM_PATH, "--help", 0, "usage: zenthopulas-sim", ""},
      {ZO_SIM_PATH, "--version", 0, "zenthopulas-sim " ZO_VERSION "\n", ""},
      {ZO_SIM_PATH, "--bogus", 2, "", "unknown option --bogus"},
      {ZO_SIM_PATH, "--frames", 2, "", "missing value for --frames"},
      {ZO_SIM_PATH, "--png-at 1 --png-dir /no/such/folder", 2, "", "/no/such/folder"},
      {ZO_SIM_PATH, "--dir /no/such/folder", 2, "", "/no/such/folder"},
      {ZO_SIM_PATH, "--trace /no/such/folder/t.jsonl", 2, "", "/no/such/folder/t.jsonl"},
      {ZO_SIM_PATH, "--input a --replay b", 2, "", "cannot be used together"},
      {ZO_GAME_PATH, "--help", 0, "usage: zenthopulas [--record FILE]", ""},
      {ZO_GAME_PATH, "--version", 0, "zenthopulas " ZO_VERSION "\n", ""},
      {ZO_GAME_PATH, "--bogus", 2, "", "unknown option --bogus"},
      {ZO_GAME_PATH, "--record", 2, "", "missing value for --record"},
      {ZO_GAME_PATH, "--trace /no/such/folder/t.jsonl", 2, "", "/no/such/folder/t.jsonl"},
      {ZO_GAME_PATH, "--replay /no/such/rec.txt", 2, "", "/no/such/rec.txt"},
  };
  for (const Case& c : cases) {
    const Outcome o = RunProgramWith(dir, c.program, c.args, dir);
    SCOPED_TRACE(std::string(c.program) + " " + c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_NE(o.out.find(c.out), std::string::npos) << o.out;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    // A bad option must also print the usage. A path that cannot be used only names the path.
    if (c.status == 2 && std::string(c.args).find("/no/such") == std::string::npos) {
      EXPECT_NE(o.err.find("usage:"), std::string::npos) << "a bad command line shows the usage";
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(CommandLine, DamagedRecordingsAreRefusedWithOneLineAndNothingWritten) {
  const std::string header = RecordingHeader(std::nullopt, std::string("10\r\n"));
  const std::string own = fixedScaleDisplay == 1 ? "1" : "0";
  const std::string other = fixedScaleDisplay == 1 ? "0" : "1";
  struct Case {
    std::string text;
    std::string line;
    std::string what;
  };
  const Case cases[] = {
      {header + "1:1 down space\n2:", "line 7", "expected a present number"},
      {header + "1:1 jump space\n9 end\n", "line 6", "unknown event"},
      {header + "4:2 down space\n4:1 up space\n9 end\n", "line 7", "goes back"},
      {header + "4:1 down space\n3:1 up space\n9 end\n", "line 7", "goes back"},
      {header + "9 end\n1:1 down space\n", "line 7", "after the end line"},
      {"zenthopulas-recording 2\nversion 9.0.0\n", "line 1", "newer than this program reads"},
      {"zenthopulas-recording 1\nversion 1.0.0\nfixedScaleDisplay " + other + "\n", "line 3", "fixedScaleDisplay"},
      {"zenthopulas-recording 1\nversion 1.0.0\nfixedScaleDisplay " + own + "\nzo.cfg bytes 16\\q\n", "line 4", "zo.cfg"},
      {"zenthopulas-recording 1\nfixedScaleDisplay " + own + "\n", "line 2", "version"},
      {"1 tap space\n0 tap space\n", "line 2", "goes back"},
  };
  for (const char* program : {ZO_SIM_PATH, ZO_GAME_PATH}) {
    for (const Case& c : cases) {
      const auto dir = test::FreshFolder("damaged");
      const auto tmp = dir / "tmp";
      std::filesystem::create_directories(tmp);
      test::WriteFile(dir / "rec.txt", c.text);
      const Outcome o = RunProgramWith(dir, program, "--replay rec.txt --trace trace.jsonl", tmp);
      SCOPED_TRACE(std::string(program) + ": " + c.text);
      EXPECT_EQ(o.status, 2);
      EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
      EXPECT_NE(o.err.find("rec.txt " + c.line + ": "), std::string::npos) << o.err;
      EXPECT_NE(o.err.find(c.what), std::string::npos) << o.err;
      // Nothing may be written for a refused recording: no temporary folder, no trace and no
      // zo.cfg.
      EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "no temporary folder";
      EXPECT_FALSE(std::filesystem::exists(dir / "trace.jsonl"));
      EXPECT_FALSE(std::filesystem::exists(dir / "zo.cfg"));
      std::filesystem::remove_all(dir);
    }
  }
}

}  // namespace
}  // namespace zo
