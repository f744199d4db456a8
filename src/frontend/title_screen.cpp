/*
 * Runs the title screen: each frame draws the background, then a large invader whose alpha pulses
 * between 0 and drawAlpha, then the score header, the fixed texts, the coloured score table and
 * the three menu lines, and presents the frame. RunTitleScreen repeats frames, moving
 * menu.menuSelection on menu movement and acting when Select reports a press. EnterTitle resets
 * the pulse and the selection beforehand. Choosing a line resets the demonstration state before
 * the screen returns or the program ends.
 */
#include "frontend/title_screen.h"

#include <string_view>

#include "display/render.h"
#include "program/screenshot.h"
#include "program/text_helpers.h"
#include "frontend/menu_lines.h"
#include "program/input.h"
#include "program/pacing.h"
#include "program/program.h"
#include "program/settings_files.h"

namespace zo {

namespace {

// Alpha of the two menu lines that are not selected; the selected line is drawn at drawAlpha
// instead.
constexpr float kUnselectedAlpha = 0.1f;
constexpr std::string_view kCreditLine = "(C) ZENTHOPULAS TEAM";
static_assert(kCreditLine.size() <= 21, "the credit line fits one line of the title");

struct TextAt {
  const char* text;
  float x;
  float y;
};

constexpr TextAt kTitleTexts[] = {
    {"PLAY", 140, 30},
    {"ZENTH    OPULAS", 100, 50},
    {"* SCORE ADVANCE TABLE *", 70, 70},
    {"= ? MYSTERY", 130, 90},
    {"= 30 POINTS", 130, 110},
    {"= 20 POINTS", 130, 130},
    {"= 10 POINTS", 130, 150},
};

// Indexed by menuSelection minus 1, so selection 1 is "START GAME", 2 is "OPTIONS" and 3 is
// "QUIT", matching the checks in RunTitleScreen.
constexpr TextAt kMenuLines[] = {
    {"START GAME", 120, 170},
    {"OPTIONS", 130, 185},
    {"QUIT", 145, 200},
};

void DrawPulsingInvader(Program& program) {
  Canvas& canvas = program.canvas;
  SetAlpha(canvas, program.title.titlePulseAlpha);
  SetColour(canvas, 255, 255, 255);
  DrawImageSized(canvas, InvaderImage(program.assets, program.settings.style, 4), 0, 80, 60, 160, 160);
}

void DrawScoreTable(Program& program) {
  Canvas& canvas = program.canvas;
  // A colour is set for each row only in colour mode. The white set after the loop leaves later
  // drawing uncoloured in either mode.
  const bool colour = program.settings.colourMode != 0;
  struct Row {
    const Image& image;
    int red, green, blue;
    float x, y;
  };
  const Row rows[] = {
      {program.assets.images[kImgUfo], 255, 0, 0, 90, 90},
      {InvaderImage(program.assets, program.settings.style, 1), 0, 255, 0, 100, 110},
      {InvaderImage(program.assets, program.settings.style, 2), 0, 255, 255, 100, 130},
      {InvaderImage(program.assets, program.settings.style, 4), 255, 0, 255, 100, 150},
  };
  for (const Row& row : rows) {
    if (colour) SetColour(canvas, row.red, row.green, row.blue);
    DrawImage(canvas, row.image, 0, row.x, row.y);
  }
  SetColour(canvas, 255, 255, 255);
}

void DrawMenu(Program& program) {
  Canvas& canvas = program.canvas;
  for (int line = 1; line <= 3; ++line) {
    const TextAt& item = kMenuLines[line - 1];
    SetAlpha(canvas, line == program.menu.menuSelection ? program.settings.drawAlpha : kUnselectedAlpha);
    DrawText(canvas, item.text, item.x, item.y);
  }
}

}  // namespace

void EnterTitle(Program& program) {
  if (program.scores.score > program.scores.hiScore) {
    program.scores.hiScore = program.scores.score;
    WriteHiScoreFile(program);
  }
  program.title = TitleState{};
  program.menu.menuSelection = 1;
  FlushKeys(program);
}

void StepTitlePulse(TitleState& title, float drawAlpha) {
  title.titlePulseAlpha = title.titlePulseAlpha + title.titlePulseStep;
  // The step turns after the alpha has moved, so the alpha can pass a bound by less than one step.
  // For example, with a step of 0.05 and drawAlpha 0.8, the alpha climbs to 0.8, the step becomes
  // -0.05, and the alpha falls to 0, where the step turns again.
  if (title.titlePulseAlpha >= drawAlpha || title.titlePulseAlpha <= 0.0f) {
    title.titlePulseStep = -title.titlePulseStep;
  }
}

void DrawTitleFrame(Program& program) {
  Canvas& canvas = program.canvas;
  DrawBackground(program, true);
  DrawPulsingInvader(program);
  // The pulse steps after the invader is drawn, so each frame shows the alpha from before that
  // frame's step.
  StepTitlePulse(program.title, program.settings.drawAlpha);
  DrawScoreHeader(program);
  for (const TextAt& item : kTitleTexts) DrawText(canvas, item.text, item.x, item.y);
  DrawScoreTable(program);
  DrawMenu(program);
  // DrawMenu leaves the alpha of "QUIT", which may be kUnselectedAlpha. Resetting it here keeps
  // the credit line at full drawing alpha.
  SetAlpha(canvas, program.settings.drawAlpha);
  DrawText(canvas, kCreditLine, 70, 225);
}

TitleChoice RunTitleScreen(Program& program) {
  program.current = ScreenId::Title;
  for (;;) {
    DrawTitleFrame(program);
    PresentFrame(program);
    const MenuMove move = MenuMovement(program);
    if (move.next) program.menu.menuSelection = NextTitleLine(program.menu.menuSelection);
    if (move.previous) program.menu.menuSelection = PreviousTitleLine(program.menu.menuSelection);
    if (KeyPressCount(program, kKeyF10) > 0) Screenshot(program);
    if (Select(program)) {
      // Every selection sets the demonstration back to its start; its
      // animation timer runs on.
      program.demo = DemoState{.demoFrameTimer = program.demo.demoFrameTimer};
      if (program.menu.menuSelection == 1) return TitleChoice::StartGame;
      if (program.menu.menuSelection == 2) {
        // The shared selection is set back to 1 before the options screen takes over.
        program.menu.menuSelection = 1;
        return TitleChoice::Options;
      }
      // Only selection 3, "QUIT", reaches this call, and it does not return to the loop.
      EndAtOnce();
    }
    // Escape ends the program on any frame, whatever line is selected.
    if (KeyPressCount(program, kKeyEscape) > 0) EndAtOnce();
  }
}

}  // namespace zo
