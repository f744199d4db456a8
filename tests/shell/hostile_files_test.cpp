// Edited zo.cfg and zo.dat files of every kind: the runner starts on each,
// reaches the title, visits the options screen, plays a little and goes
// back to the title, without a crash or a sanitizer report, with the values
// used as read and written back unchanged on leaving the options.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "program/display_mode.h"
#include "program/settings_files.h"
#include "base/text.h"
#include "support/sim_run.h"

namespace zo {
namespace {

using namespace std::string_literals;
using test::Field;
using test::FreshFolder;
using test::ReadFile;
using test::RunSim;
using test::WriteFile;

// Title, then OPTIONS and straight out again, then a game that ends at once
// and its game-over text, back to the title.
constexpr const char* kTour = "1 tap down\n2 tap space\n5 tap escape\n8 tap up\n9 tap space\n60 tap escape\n";
constexpr int kTourFrames = 620;

std::string Garbage(unsigned seed, std::size_t size) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
  return bytes;
}

std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// What leaving the options screen writes for these values.
std::string WrittenBack(const SettingsValues& v) {
  return Lines({IntegerText(v.SDepth), RealText(v.Scale), IntegerText(v.style), IntegerText(v.backdrop),
                IntegerText(v.colourMode), IntegerText(v.bunkerCount)});
}

struct Expected {
  std::string depth, scale, style, backdrop, colourMode, bunkerCount;  // as the trace shows them
  std::string scaleText;  // line 2 as written back
  int displayWidth, displayHeight;
};

struct SettingsCase {
  const char* name;
  std::string cfg;
  Expected expected;
};

TEST(HostileFiles, EditedSettingsAreUsedAsReadAndWrittenBackUnchanged) {
  const std::string longLine(1000, '7');
  const std::string fresh = fixedScaleDisplay == 1 ? "1" : "2";
  const int freshWidth = fixedScaleDisplay == 1 ? 320 : 640;
  const SettingsCase cases[] = {
      {"empty", "", {"0", "0", "0", "0", "0", "0", "0.00000000", 320, 240}},
      {"zero bytes", std::string(64, '\0'), {"0", "0", "0", "0", "0", "0", "0.00000000", 320, 240}},
      {"scale 0", Lines({"0", "0", "1", "1", "1", "4"}), {"0", "0", "1", "1", "1", "4", "0.00000000", 320, 240}},
      {"scale -1", Lines({"0", "-1", "2", "0", "0", "1"}), {"0", "-1", "2", "0", "0", "1", "-1.00000000", 320, 240}},
      {"scale 1e30",
       Lines({"0", "1e30", "3", "3", "1", "2"}),
       {"0", "1.00000002e+30", "3", "3", "1", "2", "1.00000002e+30", 320, 240}},
      {"scale not a number",
       Lines({"0", "nan", "1", "1", "1", "4"}),
       {"0", "NaN", "1", "1", "1", "4", "nan", 320, 240}},
      {"scale infinite",
       Lines({"16", "inf", "1", "2", "1", "3"}),
       {"16", "Infinity", "1", "2", "1", "3", "inf", 320, 240}},
      {"scale beyond the largest real",
       Lines({"0", "-1e39", "1", "1", "1", "4"}),
       {"0", "-Infinity", "1", "1", "1", "4", "-inf", 320, 240}},
      {"depth not a number or infinite",
       Lines({"nan", "1", "1", "1", "1", "4"}),
       {"0", "1", "1", "1", "1", "4", "1.00000000", 320, 240}},
      {"depth huge",
       Lines({"-1e300", "1", "1", "1", "1", "4"}),
       {"-2147483648", "1", "1", "1", "1", "4", "1.00000000", 320, 240}},
      {"huge and negative whole numbers",
       Lines({"0", "1", "99999999999", "-2147483648", "4294967296", "-7"}),
       {"0", "1", "1215752191", "-2147483648", "0", "-7", "1.00000000", 320, 240}},
      {"values past every choice",
       Lines({"8", "1", "2147483647", "2147483647", "2147483647", "2147483647"}),
       {"8", "1", "2147483647", "2147483647", "2147483647", "2147483647", "1.00000000", 320, 240}},
      {"long lines",
       longLine + "\n" + longLine + "\n" + longLine + "\n1\n1\n" + longLine + "\n",
       {"2147483647", "Infinity", "1908874353", "1", "1", "1908874353", "inf", 320, 240}},
      // Larger than any settings file: read as no file, so made afresh.
      {"a megabyte",
       std::string(1 << 20, '7'),
       {"16", fresh, "1", "1", "1", "4", fresh + ".00000000", freshWidth, freshWidth * 3 / 4}},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dir = FreshFolder("hostile-cfg");
    WriteFile(dir / "zo.cfg", c.cfg);
    const auto result = RunSim(dir, kTour, "--frames " + std::to_string(kTourFrames));
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    ASSERT_EQ(result.trace.size(), static_cast<std::size_t>(kTourFrames));
    const std::string& first = result.trace.front();
    EXPECT_EQ(Field(first, "screen"), "\"title\"");
    const Expected& e = c.expected;
    EXPECT_EQ(Field(first, "SDepth"), e.depth);
    EXPECT_EQ(Field(first, "Scale"), e.scale);
    EXPECT_EQ(Field(first, "style"), e.style);
    EXPECT_EQ(Field(first, "backdrop"), e.backdrop);
    EXPECT_EQ(Field(first, "colourMode"), e.colourMode);
    EXPECT_EQ(Field(first, "bunkerCount"), e.bunkerCount);
    EXPECT_EQ(Field(first, "DWidth"), std::to_string(e.displayWidth));
    EXPECT_EQ(Field(first, "DHeight"), std::to_string(e.displayHeight));
    std::string screens;
    for (const std::string& line : result.trace) {
      const std::string screen = Field(line, "screen");
      if (screens.empty() || screens.substr(screens.rfind(' ') + 1) != screen) screens += " " + screen;
    }
    EXPECT_EQ(screens, R"( "title" "options" "title" "game" "gameover" "title")");
    EXPECT_EQ(Field(result.trace.back(), "SDepth"), e.depth);
    EXPECT_EQ(Field(result.trace.back(), "Scale"), e.scale);
    // The options screen rewrote the file with the very values it read.
    EXPECT_EQ(ReadFile(dir / "zo.cfg"),
              Lines({e.depth, e.scaleText, e.style, e.backdrop, e.colourMode, e.bunkerCount}));
  }
}

TEST(HostileFiles, BinaryGarbageSettingsReachTheTitleWithTheValuesTheyHold) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    const auto dir = FreshFolder("garbage-cfg");
    const std::string cfg = Garbage(seed, 40 * seed);
    WriteFile(dir / "zo.cfg", cfg);
    const auto result = RunSim(dir, kTour, "--frames " + std::to_string(kTourFrames));
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(Field(result.trace.front(), "screen"), "\"title\"");
    EXPECT_EQ(ReadFile(dir / "zo.cfg"), WrittenBack(ReadSettingsText(cfg)));
  }
}

struct ScoreCase {
  const char* name;
  std::string dat;
  std::string hiScore;   // at the first title frame
  std::string datAfter;  // the file when the run is over
};

TEST(HostileFiles, EditedBestScoresReachTheTitle) {
  const std::string garbage = Garbage(99, 300);
  const std::string garbageScore = IntegerText(ReadHiScoreText(garbage));
  const ScoreCase cases[] = {
      {"empty", "", "0", ""},
      {"zero bytes", std::string(16, '\0'), "0", std::string(16, '\0')},
      {"binary garbage", garbage, garbageScore, garbage},
      {"long line", std::string(1000, '9') + "\r\n", "0", "0\r\n"},  // reads as -1
      {"larger than any best-score file", std::string(1 << 20, '9'), "1000", "1000\r\n"},  // made afresh
      {"huge", "2147483647\r\n", "2147483647", "2147483647\r\n"},
      {"wraps past 32 bits", "4294967296123\r\n", "123", "4294967296123\r\n"},
      // A negative best score gives way to the 0 of no game at the first
      // title entry, and that is saved.
      {"negative", "-5\r\n", "0", "0\r\n"},
      {"most negative", "-2147483648\r\n", "0", "0\r\n"},
  };
  for (const ScoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dir = FreshFolder("hostile-dat");
    WriteFile(dir / "zo.dat", c.dat);
    const auto result = RunSim(dir, kTour, "--frames " + std::to_string(kTourFrames));
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(Field(result.trace.front(), "screen"), "\"title\"");
    EXPECT_EQ(Field(result.trace.front(), "hiScore"), c.hiScore);
    EXPECT_EQ(ReadFile(dir / "zo.dat"), c.datAfter);
  }
}

}  // namespace
}  // namespace zo
