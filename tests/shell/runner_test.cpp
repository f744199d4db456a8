// The runner as other tools use it: presents on the virtual clock, exit
// statuses, script errors and the trace's form.
#include <gtest/gtest.h>

#include "support/sim_run.h"

namespace zo {
namespace {

using test::Field;
using test::FreshFolder;
using test::RunSim;

// Each present writes one trace line, and Escape's line is followed by an exit line; "ms" is whole
// milliseconds at 60 presents a second, so present 2 is at 33.3 and shows as 33.
TEST(Runner, PresentsAtTheFrameRateAndQuitsOnEscape) {
  const auto dir = FreshFolder("escape");
  const auto result = RunSim(dir, "# quit from the title\n3 tap escape\n", "");
  ASSERT_EQ(result.status, 0) << result.errors;
  // Presents 1 to 3, since the tap at present 3 quits, then the exit line.
  ASSERT_EQ(result.trace.size(), 4u);
  const char* expectedMs[] = {"16", "33", "50"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Field(result.trace[i], "present"), std::to_string(i + 1));
    EXPECT_EQ(Field(result.trace[i], "ms"), expectedMs[i]);
    EXPECT_EQ(Field(result.trace[i], "screen"), "\"title\"");
    EXPECT_EQ(Field(result.trace[i], "rng"), "4660");
  }
  EXPECT_EQ(result.trace.back(), "{\"exit\":0}");
}

TEST(Runner, StopsAfterTheRequestedFramesWithoutAnExitLine) {
  const auto dir = FreshFolder("frames");
  // The 61st present falls at 61 × 1000 / 60 = 1016.7 ms, shown as 1016.
  const auto result = RunSim(dir, "", "--frames 61");
  ASSERT_EQ(result.status, 0) << result.errors;
  ASSERT_EQ(result.trace.size(), 61u);
  EXPECT_EQ(Field(result.trace.back(), "ms"), "1016");  // 60 frames take 1000 ms
}

TEST(Runner, CloseRequestEndsTheProgramLikeQuit) {
  const auto dir = FreshFolder("close");
  const auto result = RunSim(dir, "5 close\n", "");
  EXPECT_EQ(result.status, 0);
  // Five present lines and the exit line.
  EXPECT_EQ(result.trace.size(), 6u);
}

// `shown` is either the line number or the bad line's own text; blank and comment lines still
// count toward the number.
TEST(Runner, BadScriptLinesAreNamedAndRefused) {
  const struct {
    const char* script;
    const char* shown;
  } cases[] = {
      {"1 tap space\n2 press space\n", "line 2"},
      {"5 tap space\n4 tap space\n", "line 2"},
      {"\n# fine\nx tap space\n", "line 3"},
      {"1 tap f11\n", "1 tap f11"},
      {"1 joy-x 1.5\n", "line 1"},
      {"1 joy-down 3\n", "line 1"},
      {"1 tap space extra\n", "line 1"},
  };
  for (const auto& c : cases) {
    const auto dir = FreshFolder("bad");
    const auto result = RunSim(dir, c.script, "");
    EXPECT_EQ(result.status, 2) << c.script;
    EXPECT_NE(result.errors.find(c.shown), std::string::npos) << result.errors;
    // Exactly one line of error, and the refusal comes before any present is traced.
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
    EXPECT_TRUE(result.trace.empty());
  }
}

TEST(Runner, BadCommandLineGivesStatusTwo) {
  const auto dir = FreshFolder("badargs");
  // Bad arguments share status 2 with bad scripts.
  EXPECT_EQ(RunSim(dir, "", "--frames x").status, 2);
  EXPECT_EQ(RunSim(dir, "", "--bogus 1").status, 2);
}

}  // namespace
}  // namespace zo
