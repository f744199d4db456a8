#include "frontend/options_screen.h"

#include "assets/bunker_shape.h"
#include "display/render.h"
#include "program/screenshot.h"
#include "program/text_helpers.h"
#include "frontend/menu_lines.h"
#include "frontend/option_labels.h"
#include "program/input.h"
#include "program/pacing.h"
#include "program/program.h"
#include "base/random.h"
#include "program/settings_files.h"

namespace zo {

namespace {

constexpr float kUnselectedAlpha = 0.1f;
constexpr std::int32_t kMenuLineNumbers[] = {1, 2, 3, 4, 5, 6, kReturnLine};

// Settings values step with 32-bit wrapping, like every integer of the game.
std::int32_t PlusOne(std::int32_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 1u);
}

// The backdrop at the alpha in force, which is drawAlpha, over black: the
// picture left by the frame before must not show through it. A backdrop
// value without a picture leaves the screen cleared.
void DrawDimmedBackground(Program& program) {
  ClearScreen(program.canvas);
  DrawBackdrop(program, program.backdrop);
}

void DrawDemonstration(Program& program) {
  Canvas& canvas = program.canvas;
  const DemoState& demo = program.demo;
  const bool colour = program.colourMode != 0;
  struct Marcher {
    int invtype;
    int red, green, blue;
    float offset;
  };
  constexpr Marcher kMarchers[] = {{1, 0, 255, 0, 0}, {2, 0, 255, 255, 20}, {4, 255, 0, 255, 40}};
  for (const Marcher& m : kMarchers) {
    if (colour) SetColour(canvas, m.red, m.green, m.blue);
    DrawImage(canvas, InvaderImage(program.assets, program.style, m.invtype), demo.demoFrame,
              demo.demoInvaderX + m.offset, 40);
  }
  SetColour(canvas, 255, 255, 255);

  if (colour) SetColour(canvas, 255, 0, 0);
  const Image& block = program.assets.images[kImgBlock];
  ProduceBunkerBlocks(program.bunkerCount, [&](int x, int y) {
    DrawImage(canvas, block, 0, static_cast<float>(x), static_cast<float>(y));
  });

  if (colour) SetColour(canvas, 0, 255, 255);
  DrawImage(canvas, BaseImage(program.assets, program.style), 0, static_cast<float>(demo.demoBaseX), 215);
  SetAlpha(canvas, program.drawAlpha);
  DrawLine(canvas, 10, 226, 310, 226);
  SetColour(canvas, 255, 255, 255);
}

void DrawMenu(Program& program) {
  Canvas& canvas = program.canvas;
  for (const std::int32_t line : kMenuLineNumbers) {
    SetAlpha(canvas, line == program.menuSelection ? program.drawAlpha : kUnselectedAlpha);
    DrawText(canvas, OptionsLineText(program, line), 50, static_cast<float>(70 + 10 * line));
  }
  SetAlpha(canvas, program.drawAlpha);
  DrawText(canvas, "*", 40, static_cast<float>(70 + 10 * program.menuSelection));
}

// The display was opened again: the drawing layer is back at its defaults.
void RestoreRenderState(Program& program) {
  SetBlendMode(program.canvas, BlendMode::Alpha);
  SetAlpha(program.canvas, program.drawAlpha);
}

void LeaveOptions(Program& program) {
  WriteSettingsFile(program);
  FlushKeys(program);
  program.menuSelection = 2;
}

}  // namespace

void StepDemoBase(DemoState& demo, Random& rng) {
  const std::int32_t wander = RandomInt(rng, 100, 1);
  if (wander == 1) demo.demoBaseDirection = -1;
  if (wander == 100) demo.demoBaseDirection = 1;
  if (demo.demoBaseDirection < 0 && demo.demoBaseX > 10) --demo.demoBaseX;
  if (demo.demoBaseDirection > 0 && demo.demoBaseX < 297) ++demo.demoBaseX;
}

void StepDemoInvaders(DemoState& demo) {
  demo.demoInvaderX = demo.demoInvaderX + demo.demoInvaderStep;
  if (demo.demoInvaderX == 10.0f || demo.demoInvaderX == 255.0f) demo.demoInvaderStep = -demo.demoInvaderStep;
  ++demo.demoFrameTimer;
  if (demo.demoFrameTimer == 20) {
    demo.demoFrame = demo.demoFrame == 1 ? 0 : 1;
    demo.demoFrameTimer = 0;
  }
}

void ApplyOptionsLine(Program& program, std::int32_t line) {
  switch (line) {
    case 1:
      program.screen.ChangeResolution(program, 0);
      RestoreRenderState(program);
      break;
    case 2:
      program.screen.ToggleWindowed(program);
      RestoreRenderState(program);
      break;
    case 3:
      program.style = PlusOne(program.style);
      if (program.style == 4) program.style = 1;
      break;
    case 4:
      program.backdrop = PlusOne(program.backdrop);
      if (program.backdrop == 4) program.backdrop = 0;
      break;
    case 5:
      program.colourMode = program.colourMode == 0 ? 1 : 0;
      program.drawAlpha = program.colourMode == 1 ? 0.75f : 0.5f;
      break;
    case 6:
      program.bunkerCount = PlusOne(program.bunkerCount);
      if (program.bunkerCount == 5) program.bunkerCount = 0;
      break;
    default:
      break;
  }
}

void RunOptionsScreen(Program& program) {
  program.current = ScreenId::Options;
  Canvas& canvas = program.canvas;
  for (;;) {
    StepDemoBase(program.demo, program.rng);
    DrawDimmedBackground(program);
    SetAlpha(canvas, program.drawAlpha);
    DrawText(canvas, "OPTIONS", 130, 10);
    StepDemoInvaders(program.demo);
    DrawDemonstration(program);
    DrawMenu(program);

    if (KeyPressCount(program, kKeyF10) > 0) Screenshot(program);
    if (Select(program)) {
      if (program.menuSelection == kReturnLine) {
        LeaveOptions(program);
        return;
      }
      ApplyOptionsLine(program, program.menuSelection);
    }
    const MenuMove move = MenuMovement(program);
    if (move.next) program.menuSelection = NextOptionsLine(program.menuSelection);
    if (move.previous) program.menuSelection = PreviousOptionsLine(program.menuSelection);
    if (KeyPressCount(program, kKeyF10) > 0) Screenshot(program);
    if (KeyPressCount(program, kKeyEscape) > 0) {
      LeaveOptions(program);
      return;
    }
    PresentFrame(program);
  }
}

}  // namespace zo
