// The title and options screens: menu wrap, labels, the title pulse, the
// demonstration, the settings changes, leaving the options screen, and what
// the frames show.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "program/display_mode.h"
#include "frontend/menu_lines.h"
#include "frontend/option_labels.h"
#include "frontend/options_screen.h"
#include "frontend/title_screen.h"
#include "support/in_process_run.h"
#include "platform/headless/headless_platform.h"
#include "program/program.h"
#include "support/sim_run.h"

namespace zo {
namespace {

using test::FreshFolder;
using test::ReadFile;
using test::RunInProcess;
using test::WriteFile;

TEST(FrontMenus, LinesWrapAsEachMenuNumbersThem) {
  const std::array<int, 3> titleNext{2, 3, 1};
  const std::array<int, 3> titlePrevious{3, 1, 2};
  for (int line = 1; line <= 3; ++line) {
    EXPECT_EQ(NextTitleLine(line), titleNext[line - 1]);
    EXPECT_EQ(PreviousTitleLine(line), titlePrevious[line - 1]);
  }
  const std::vector<int> options{1, 2, 3, 4, 5, 6, 9};
  for (std::size_t i = 0; i < options.size(); ++i) {
    EXPECT_EQ(NextOptionsLine(options[i]), options[(i + 1) % options.size()]);
    EXPECT_EQ(PreviousOptionsLine(options[i]), options[(i + options.size() - 1) % options.size()]);
  }
}

TEST(FrontMenus, OptionsLabelsForEveryValue) {
  // Any style outside 1..3 is labelled BLOCKY, and any backdrop outside 1..3 reads NO BACKDROP.
  const std::pair<int, const char*> styles[] = {{1, "ZENTHOPULAS"}, {2, "CLASSIC"}, {3, "BLOCKY"},
                                                {0, "BLOCKY"},      {4, "BLOCKY"},  {-9, "BLOCKY"}};
  for (const auto& [style, label] : styles) EXPECT_STREQ(StyleLabel(style), label) << style;
  const std::pair<int, const char*> backdrops[] = {{0, "NO BACKDROP"}, {1, "INVADERS"},    {2, "DOMED CITY"},
                                                   {3, "ZENTHOPULAS"}, {4, "NO BACKDROP"}, {-1, "NO BACKDROP"}};
  for (const auto& [backdrop, label] : backdrops) EXPECT_STREQ(BackdropLabel(backdrop), label) << backdrop;
  const std::pair<float, const char*> scales[] = {
      {1.0f, "320x240"}, {2.0f, "640x480"}, {2.5f, "800x600"}, {3.2f, "1024x768"}, {1.5f, "480x360"}, {0.0f, "0x0"}};
  for (const auto& [scale, text] : scales) EXPECT_EQ(ResolutionText(scale), text) << scale;
}

TEST(FrontMenus, OptionsLineTextsLineUpTheirColons) {
  HeadlessPlatform platform(".");
  auto program = std::make_unique<Program>(platform);
  program->screen.Scale = 2.5f;
  program->screen.SDepth = 0;
  program->settings.style = 2;
  program->settings.backdrop = 0;
  program->settings.colourMode = 0;
  program->settings.bunkerCount = 3;
  const std::pair<int, const char*> lines[] = {
      {1, "RESOLUTION: 800x600"}, {2, "SCREEN    : WINDOWED"},  {3, "STYLE     : CLASSIC"},
      {4, "BACKDROP  : NO BACKDROP"}, {5, "COLOUR    : MONO"}, {6, "BUNKERS   : 3"},
      {9, "RETURN TO MAIN SCREEN"}, {7, ""}};
  for (const auto& [line, text] : lines) EXPECT_EQ(OptionsLineText(program->screen, program->settings, line), text) << line;
  // The second pair of checks shows a depth of 32 reading FULL, and colourMode -4, neither 0 nor
  // 1, still reading FULL COLOUR.
  program->screen.SDepth = 32;
  program->settings.colourMode = -4;
  EXPECT_EQ(OptionsLineText(program->screen, program->settings, 2), "SCREEN    : FULL");
  EXPECT_EQ(OptionsLineText(program->screen, program->settings, 5), "COLOUR    : FULL COLOUR");
}

// Frames until the pulse step changes sign.
int FramesToTurn(TitleState& title, float drawAlpha) {
  const float step = title.titlePulseStep;
  int frames = 0;
  // The step is sampled once, so the loop ends on the first frame the pulse turns. The 100000 cap
  // makes a pulse that never turns return 100000 instead of hanging.
  while (title.titlePulseStep == step && frames < 100000) {
    StepTitlePulse(title, drawAlpha);
    ++frames;
  }
  return frames;
}

TEST(TitlePulse, TurnsAfter801FramesUpAnd802Down) {
  TitleState title;
  // At a draw alpha of 0.8, the climb takes 801 frames and the fall back past zero takes 802.
  EXPECT_EQ(FramesToTurn(title, 0.8f), 801);
  EXPECT_EQ(FramesToTurn(title, 0.8f), 802);
  EXPECT_LT(title.titlePulseAlpha, 0.0f);  // drawn as 0 by the clamp
}

TEST(TitlePulse, StaysAlternatingWhenAboveALowerDrawAlpha) {
  TitleState title;
  FramesToTurn(title, 0.8f);  // now a little above 0.8
  const float top = title.titlePulseAlpha;
  // Once the pulse is above the lower draw alpha of 0.5, every frame turns it again. The alpha
  // then rocks by one step around the top instead of drifting.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(FramesToTurn(title, 0.5f), 1);
    EXPECT_NEAR(title.titlePulseAlpha, top, 0.0015f);
  }
}

TEST(Demonstration, MarchTurnsAtTheEndsAndTheBaseStaysOnTheGround) {
  DemoState demo;
  int frames = 0;
  while (demo.demoInvaderStep > 0.0f) {
    StepDemoInvaders(demo);
    ++frames;
  }
  // The march moves half a pixel a frame, so 210 frames carry it 105 pixels to 255. The 490 frames
  // back cover 245 = 255 - 10. After the 700 frames in all, demoFrame has flipped 35 times from
  // its starting 1.
  EXPECT_EQ(frames, 210);
  EXPECT_EQ(demo.demoInvaderX, 255.0f);
  frames = 0;
  while (demo.demoInvaderStep < 0.0f) {
    StepDemoInvaders(demo);
    ++frames;
  }
  EXPECT_EQ(frames, 490);
  EXPECT_EQ(demo.demoInvaderX, 10.0f);
  EXPECT_EQ(demo.demoFrame, (700 / 20) % 2 == 0 ? 1 : 0);

  Random rng;
  int lowest = 1000, highest = -1000;
  // Over 100000 frames the base reaches both of its limits, 10 and 297, and never passes them.
  for (int i = 0; i < 100000; ++i) {
    StepDemoBase(demo, rng);
    lowest = std::min(lowest, demo.demoBaseX);
    highest = std::max(highest, demo.demoBaseX);
  }
  EXPECT_EQ(lowest, 10);
  EXPECT_EQ(highest, 297);
}

TEST(Demonstration, WanderDrawsOneNumberFrom1To100EachFrame) {
  DemoState demo;
  // The mirror generator is stepped with the same single draw per frame. Matching states at the
  // end prove StepDemoBase draws exactly once per frame: a 1 turns the base left, a 100 turns it
  // right, and anything else keeps its direction.
  Random rng, mirror;
  for (int i = 0; i < 2000; ++i) {
    const int before = demo.demoBaseDirection;
    StepDemoBase(demo, rng);
    const int drawn = RandomInt(mirror, 100, 1);
    const int expected = drawn == 1 ? -1 : drawn == 100 ? 1 : before;
    ASSERT_EQ(demo.demoBaseDirection, expected) << i;
  }
  EXPECT_EQ(rng.state, mirror.state);
}

TEST(OptionsChanges, EachLineStepsItsSettingInItsCycle) {
  HeadlessPlatform platform(".");
  auto program = std::make_unique<Program>(platform);
  struct Cycle {
    int line;
    // A pointer to a member lets one loop drive any of the int32 settings.
    std::int32_t Settings::*setting;
    std::int32_t start;
    std::vector<std::int32_t> visits;
  };
  // Style wraps 3 to 1 and backdrop wraps 3 to 0, while out-of-range values just count up toward
  // the cycle. The bunker count wraps 4 to 0, and from the largest int32 it wraps to the smallest.
  const Cycle cycles[] = {
      {3, &Settings::style, 1, {2, 3, 1}},
      {3, &Settings::style, 7, {8, 9}},
      {4, &Settings::backdrop, 1, {2, 3, 0, 1}},
      {4, &Settings::backdrop, -3, {-2, -1, 0, 1}},
      {6, &Settings::bunkerCount, 4, {0, 1, 2, 3, 4}},
      {6, &Settings::bunkerCount, 2147483647, {-2147483647 - 1}},
  };
  for (const Cycle& c : cycles) {
    program->settings.*c.setting = c.start;
    for (const std::int32_t visit : c.visits) {
      ApplyOptionsLine(*program, c.line);
      EXPECT_EQ(program->settings.*c.setting, visit) << "line " << c.line << " from " << c.start;
    }
  }
  // The colour line also sets drawAlpha: mode 0 gives 0.5 and mode 1 gives 0.75. An out-of-range 5
  // steps to 0.
  program->settings.colourMode = 5;
  ApplyOptionsLine(*program, 5);
  EXPECT_EQ(program->settings.colourMode, 0);
  EXPECT_EQ(program->settings.drawAlpha, 0.5f);
  ApplyOptionsLine(*program, 5);
  EXPECT_EQ(program->settings.colourMode, 1);
  EXPECT_EQ(program->settings.drawAlpha, 0.75f);
}

TEST(OptionsChanges, DisplayLinesReopenAndRestoreBlendingAndAlpha) {
  HeadlessPlatform platform(".");
  auto program = std::make_unique<Program>(platform);
  program->settings.drawAlpha = 0.5f;
  // fixedScaleDisplay selects a build whose scale stays 1. Initialise opens the display before the
  // lines change it.
  program->screen.Scale = fixedScaleDisplay == 1 ? 1.0f : 2.0f;
  program->screen.Initialise(*program);
  ApplyOptionsLine(*program, 2);
  EXPECT_EQ(program->screen.SDepth, 0);
  EXPECT_EQ(platform.Display().depth, 0);
  EXPECT_EQ(program->canvas.state.blend, BlendMode::Alpha);
  EXPECT_EQ(program->canvas.state.alpha, 0.5f);
  EXPECT_EQ(program->canvas.state.lineWidth, 1.0f);  // not set again
  ApplyOptionsLine(*program, 1);
  EXPECT_EQ(program->screen.Scale, fixedScaleDisplay == 1 ? 1.0f : 2.5f);
  EXPECT_EQ(program->canvas.state.blend, BlendMode::Alpha);
  EXPECT_EQ(program->canvas.state.alpha, 0.5f);
  ApplyOptionsLine(*program, 2);
  EXPECT_EQ(program->screen.SDepth, 16);
}

// What the program shows at each present.
struct Shown {
  ScreenId screen;
  int menuSelection;
  float titlePulseAlpha;
  DemoState demo;
  int style, backdrop, colourMode, bunkerCount;
  float drawAlpha;
};

// The callback runs once per present and stores a snapshot of what that frame shows. status
// receives the run's result, which is 0 when the program quit and -1 when the frame limit ended it
// still running.
std::vector<Shown> Record(const std::filesystem::path& dir, const std::string& script, long long frames,
                          int* status = nullptr) {
  std::vector<Shown> shown;
  const int result = RunInProcess(dir, script, frames, [&](Program& p, long long) {
    shown.push_back({p.current, p.menu.menuSelection, p.title.titlePulseAlpha, p.demo, p.settings.style, p.settings.backdrop,
                     p.settings.colourMode, p.settings.bunkerCount, p.settings.drawAlpha});
  });
  if (status) *status = result;
  return shown;
}

// Title frames read their input after the present, options frames before
// it: a script line "P tap KEY" acts in title frame P, or in options frame
// P + 1.

TEST(OptionsFlow, DownFiveTimesReachesLineSixThenReturnThenWraps) {
  const auto dir = FreshFolder("options-nav");
  // Title: Down to "OPTIONS" and select it; options frames from present 3.
  std::string script = "1 tap down\n2 tap space\n";
  for (int present = 3; present <= 9; ++present) script += std::to_string(present) + " tap down\n";
  script += "10 tap up\n11 tap up\n";
  const auto shown = Record(dir, script, 12);
  ASSERT_EQ(shown.size(), 12u);
  EXPECT_EQ(shown[1].screen, ScreenId::Title);
  // Downs tapped at presents 3 to 9 act in frames 4 to 10, giving 2, 3, 4, 5, 6, 9, 1. The Ups at
  // 10 and 11 act in frames 11 and 12, giving 9 and then 6.
  const int expected[] = {1, 2, 3, 4, 5, 6, 9, 1, 9, 6};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(shown[2 + i].screen, ScreenId::Options);
    EXPECT_EQ(shown[2 + i].menuSelection, expected[i]) << "present " << 3 + i;
  }
}

TEST(OptionsFlow, LeavingByReturnOrEscapeSavesAndHighlightsOptions) {
  for (const char* leave : {"12 tap space\n", "12 tap escape\n"}) {
    SCOPED_TRACE(leave);
    const auto dir = FreshFolder("options-leave");
    // On the options screen: line 3 (style + 1), line 5 (colour to mono),
    // then Up to "RETURN TO MAIN SCREEN".
    const std::string script = std::string("1 tap down\n2 tap space\n3 tap down\n4 tap down\n") +
                               "5 tap space\n5 tap down\n6 tap down\n7 tap space\n7 tap up\n" +
                               "8 tap up\n9 tap up\n10 tap up\n11 tap up\n" + leave;
    const auto shown = Record(dir, script, 14);
    ASSERT_EQ(shown.size(), 14u);
    const Shown& lastTitle = shown[1];
    const Shown& lastOptions = shown[11];
    EXPECT_EQ(lastOptions.screen, ScreenId::Options);
    EXPECT_EQ(lastOptions.menuSelection, 9);
    EXPECT_EQ(lastOptions.style, 2);
    EXPECT_EQ(lastOptions.colourMode, 0);
    EXPECT_EQ(lastOptions.drawAlpha, 0.5f);
    const Shown& back = shown[12];
    EXPECT_EQ(back.screen, ScreenId::Title);
    EXPECT_EQ(back.menuSelection, 2);
    // The pulse goes on from where it stopped: one more step.
    EXPECT_EQ(back.titlePulseAlpha, lastTitle.titlePulseAlpha + 0.001f);
    const std::string scale = fixedScaleDisplay == 1 ? "1.00000000" : "2.00000000";
    // The file order is depth, scale, style, backdrop, colour mode and bunker count. Each line
    // ends in CR LF, and the scale is written with eight decimals.
    EXPECT_EQ(ReadFile(dir / "zo.cfg"), "16\r\n" + scale + "\r\n2\r\n1\r\n0\r\n4\r\n");
  }
}

TEST(OptionsFlow, EscapeWithTheSelectionLeavesBeforeTheFirstOptionsFrame) {
  const auto dir = FreshFolder("options-escape");
  WriteFile(dir / "zo.cfg", "16\n1\n3\n2\n1\n1\n");  // LF only: the rewrite shows
  int status = 0;
  // Space and Escape in the same present: the first options frame reads the Escape and leaves
  // before it presents, so every present shows the title.
  const auto shown = Record(dir, "1 tap down\n2 tap space\n2 tap escape\n", 6, &status);
  EXPECT_EQ(status, -1);  // still running: the title did not take the Escape
  for (const Shown& s : shown) EXPECT_EQ(s.screen, ScreenId::Title);
  EXPECT_EQ(shown[3].menuSelection, 2);
  // An unchanged setting still rewrites the file, here with CR LF endings in place of the LF-only
  // ones written above.
  EXPECT_EQ(ReadFile(dir / "zo.cfg"), "16\r\n1.00000000\r\n3\r\n2\r\n1\r\n1\r\n");
}

TEST(OptionsFlow, TitleSelectionRestartsTheDemonstrationButNotItsTimer) {
  const auto dir = FreshFolder("options-demo");
  // Options from present 3 to 30, back on the title at 31, options again from 32.
  const auto shown = Record(dir, "1 tap down\n2 tap space\n30 tap escape\n31 tap space\n", 32);
  ASSERT_EQ(shown.size(), 32u);
  const DemoState& first = shown[2].demo;
  // The first options frame has already taken one half-pixel step from 150 and one timer tick.
  EXPECT_EQ(first.demoInvaderX, 150.5f);
  EXPECT_EQ(first.demoFrameTimer, 1);
  const DemoState& last = shown[29].demo;  // the 28th options frame
  EXPECT_EQ(shown[29].screen, ScreenId::Options);
  // After 28 options frames the invaders are at 150.5 + 27 * 0.5 = 164. The timer has gone from 1
  // up to 28, wrapped at 20 down to 8, and flipped demoFrame once, from 1 to 0.
  EXPECT_EQ(last.demoInvaderX, 164.0f);
  EXPECT_EQ(last.demoFrame, 0);
  EXPECT_EQ(last.demoFrameTimer, 8);
  EXPECT_EQ(shown[30].screen, ScreenId::Title);
  const DemoState& again = shown[31].demo;
  EXPECT_EQ(shown[31].screen, ScreenId::Options);
  // Position, step and frame restart on selection, but the timer goes on from 8, so it reads 10.
  EXPECT_EQ(again.demoInvaderX, 150.5f);
  EXPECT_EQ(again.demoInvaderStep, 0.5f);
  EXPECT_EQ(again.demoFrame, 1);
  // The frame that read Escape stepped the timer too, before it left.
  EXPECT_EQ(again.demoFrameTimer, 10);
}

TEST(TitleFlow, MenuWrapsAndQuitEnds) {
  const auto dir = FreshFolder("title-menu");
  int status = 0;
  const auto shown =
      Record(dir, "1 tap up\n2 tap down\n3 tap down\n4 tap down\n5 tap down\n6 tap up\n7 tap enter\n", 100, &status);
  EXPECT_EQ(status, 0);
  const int expected[] = {1, 3, 1, 2, 3, 1, 3};
  ASSERT_EQ(shown.size(), 7u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(shown[i].menuSelection, expected[i]) << "present " << i + 1;
}

// Largest red, green and blue in a box of the picture (inclusive corners).
std::array<int, 3> Brightest(const Picture& picture, int x0, int y0, int x1, int y1) {
  // The channel maxima start at zero, and alpha is ignored.
  std::array<int, 3> most{};
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const std::uint32_t p = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
      most = {std::max(most[0], static_cast<int>((p >> 16) & 255)), std::max(most[1], static_cast<int>((p >> 8) & 255)),
              std::max(most[2], static_cast<int>(p & 255))};
    }
  }
  return most;
}

// The picture at one present of a run whose zo.cfg holds `settings`.
Picture PictureAt(const std::string& settings, const std::string& script, long long present) {
  const auto dir = FreshFolder("pictures");
  WriteFile(dir / "zo.cfg", settings);
  Picture picture;
  // Only the frame numbered present is kept. If the run never gets there, the picture stays
  // default.
  RunInProcess(dir, script, present, [&](Program& p, long long at) {
    if (at == present) picture = p.canvas.picture;
  });
  return picture;
}

TEST(TitlePicture, ScoreTableColoursAndMenuAlphas) {
  for (const int colourMode : {1, 0}) {
    SCOPED_TRACE(colourMode);
    // The settings give depth 16, scale 1, style 1, no backdrop, the looped colour mode and 4
    // bunkers.
    const Picture picture = PictureAt("16\n1\n1\n0\n" + std::to_string(colourMode) + "\n4\n", "", 1);
    ASSERT_EQ(picture.width, 320);  // scale 1 in either display build
    const auto ufo = Brightest(picture, 90, 90, 105, 105);
    const auto invader30 = Brightest(picture, 100, 110, 115, 125);
    // 204 is the 8-bit form of alpha 0.8, and the 25 for QUIT is the form of alpha 0.1. In colour
    // mode 1 the UFO is red and the invader green; in mode 0 both are white.
    EXPECT_EQ(ufo[0], 204);  // white or red at alpha 0.8 over black
    EXPECT_EQ(ufo[1], colourMode ? 0 : 204);
    EXPECT_EQ(invader30[0], colourMode ? 0 : 204);
    EXPECT_EQ(invader30[1], 204);
    const auto start = Brightest(picture, 120, 170, 199, 185);
    const auto quit = Brightest(picture, 145, 200, 176, 215);
    EXPECT_EQ(start, (std::array<int, 3>{204, 204, 204}));
    EXPECT_EQ(quit, (std::array<int, 3>{25, 25, 25}));
    const auto credit = Brightest(picture, 70, 225, 239, 239);
    EXPECT_EQ(credit, (std::array<int, 3>{204, 204, 204}));
  }
}

TEST(OptionsPicture, DemonstrationColoursMarkerAndClearedBackdrops) {
  const std::string options = "1 tap down\n2 tap space\n3 tap down\n";
  // Backdrop 4 is out of range and must clear the screen like backdrop 0. Backdrop 1 is only
  // checked for drawing something in the top rows.
  for (const int backdrop : {0, 4, 1}) {
    for (const int colourMode : {1, 0}) {
      SCOPED_TRACE("backdrop " + std::to_string(backdrop) + " colour " + std::to_string(colourMode));
      const Picture picture =
          PictureAt("16\n1\n1\n" + std::to_string(backdrop) + "\n" + std::to_string(colourMode) + "\n1\n", options, 5);
      ASSERT_EQ(picture.width, 320);
      // The bunker of count 1 spans x 150 to 169; it stands where a backdrop
      // would show, so only a cleared screen gives exact colours.
      const auto bunker = Brightest(picture, 150, 190, 169, 205);
      const auto marker = Brightest(picture, 40, 92, 47, 100);  // line 2
      const auto noMarker = Brightest(picture, 40, 82, 47, 90);
      if (backdrop == 1) {
        EXPECT_GT(Brightest(picture, 0, 0, 319, 5)[2] + Brightest(picture, 0, 0, 319, 5)[1], 0);
        continue;
      }
      EXPECT_EQ(Brightest(picture, 0, 0, 319, 8), (std::array<int, 3>{0, 0, 0}));
      EXPECT_EQ(bunker, (std::array<int, 3>{204, colourMode ? 0 : 204, colourMode ? 0 : 204}));
      EXPECT_EQ(marker, (std::array<int, 3>{204, 204, 204}));
      EXPECT_EQ(noMarker, (std::array<int, 3>{0, 0, 0}));
      const auto ground = Brightest(picture, 10, 225, 310, 227);
      EXPECT_EQ(ground, (std::array<int, 3>{colourMode ? 0 : 204, 204, 204}));
    }
  }
}


// Sum of all channels in a box of the picture (inclusive corners).
long ChannelSum(const Picture& picture, int x0, int y0, int x1, int y1) {
  long sum = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const std::uint32_t p = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
      sum += ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255);
    }
  }
  return sum;
}

TEST(OptionsPicture, BackdropIsDimmedToDrawAlphaWhereTheTitleShowsItWhole) {
  for (const int backdrop : {1, 2, 3}) {
    SCOPED_TRACE(backdrop);
    const std::string settings = "16\n1\n1\n" + std::to_string(backdrop) + "\n1\n4\n";
    const Picture title = PictureAt(settings, "", 1);
    const Picture options = PictureAt(settings, "1 tap down\n2 tap space\n", 3);
    // A strip at the left edge where neither screen draws anything else.
    const long whole = ChannelSum(title, 0, 120, 8, 220);
    const long dimmed = ChannelSum(options, 0, 120, 8, 220);
    ASSERT_GT(whole, 1000);
    // 204 / 255 is the ratio an 8-bit alpha of 204 gives over black, and the 0.01 tolerance
    // absorbs per-pixel truncation.
    EXPECT_NEAR(static_cast<double>(dimmed) / whole, 204.0 / 255.0, 0.01);
  }
}


TEST(OptionsPicture, MarkerStandsBesideTheHighlightedLine) {
  const auto dir = FreshFolder("options-marker");
  WriteFile(dir / "zo.cfg", "16\n1\n1\n0\n1\n0\n");  // cleared screen, no bunkers
  // Options from present 3; Down after each options frame up to line 9, then back to 1.
  std::string script = "1 tap down\n2 tap space\n";
  for (int present = 3; present <= 9; ++present) script += std::to_string(present) + " tap down\n";
  std::vector<Picture> pictures;
  std::vector<int> selections;
  RunInProcess(dir, script, 11, [&](Program& p, long long) {
    pictures.push_back(p.canvas.picture);
    selections.push_back(p.menu.menuSelection);
  });
  ASSERT_EQ(pictures.size(), 11u);
  std::vector<int> seen;
  // The picture of present k + 1 was drawn with the line highlighted at present k.
  for (std::size_t k = 2; k + 1 < pictures.size(); ++k) {
    const int line = selections[k];
    seen.push_back(line);
    for (const int other : {1, 2, 3, 4, 5, 6, 7, 8, 9}) {
      const int y = 70 + 10 * other;
      const auto box = Brightest(pictures[k + 1], 40, y + 2, 47, y + 10);
      EXPECT_EQ(box[0], other == line ? 204 : 0) << "line " << line << ", marker place " << other;
    }
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 9, 1}));
}


TEST(TitlePicture, PulsingInvaderIsTheStylesTenPointInvaderAtTenTimesItsSize) {
  for (const int style : {1, 2, 3}) {
    SCOPED_TRACE(style);
    const auto dir = FreshFolder("title-pulse");
    WriteFile(dir / "zo.cfg", "16\n1\n" + std::to_string(style) + "\n0\n1\n4\n");
    Picture faint, brighter;
    Image invader;
    RunInProcess(dir, "", 400, [&](Program& p, long long present) {
      if (present == 1) faint = p.canvas.picture;
      if (present == 400) brighter = p.canvas.picture;
      // The image is fetched in the callback because the assets live only while the run does.
      invader = InvaderImage(p.assets, p.settings.style, 4);
    });
    ASSERT_EQ(invader.width, 16);
    ASSERT_EQ(invader.height, 18);
    // Everything but the invader is the same in both frames, so the pixels
    // that changed are the invader's.
    for (int sy = 0; sy < 18; ++sy) {
      for (int sx = 0; sx < 16; ++sx) {
        // Each source column spans 10 pixels from x 80 and is sampled at its middle. The 18 rows
        // share 160 pixels from y 60, so row 0 is sampled at 60 + 4 = 64.
        const int x = 80 + 10 * sx + 5;
        const int y = 60 + static_cast<int>((sy + 0.5) * 160.0 / 18.0);
        const std::size_t at = static_cast<std::size_t>(y) * 320 + x;
        // A source pixel counts as solid when its alpha is at least 128. Only the pulse alpha
        // differs between presents 1 and 400, so exactly the solid pixels change.
        const bool solid = (invader.Frame(0)[sy * 16 + sx] >> 24) >= 128;
        EXPECT_EQ(brighter.pixels[at] != faint.pixels[at], solid) << sx << "," << sy;
      }
    }
  }
}

}  // namespace
}  // namespace zo
