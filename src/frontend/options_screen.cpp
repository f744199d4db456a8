/*
 * Runs the options screen as one loop per frame. Each pass steps the wandering demo base, clears
 * and draws the backdrop, the title, the marching invaders, the bunkers, the base and its ground
 * line, and then the menu. After that it reads F10, Select, the movement keys and Escape, and then
 * presents the frame. The loop reads the cursor, the demo state and the settings from Program and
 * changes them there. Leaving, by Select on RETURN or by Escape, writes the settings file, flushes
 * keys and sets the menu selection to 2.
 */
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

// The alpha of every line except the selected one; the selected line and the asterisk use
// drawAlpha.
constexpr float kUnselectedAlpha = 0.1f;
// The lines in the order they are drawn, skipping 7 and 8 as the cursor does.
constexpr std::int32_t kMenuLineNumbers[] = {1, 2, 3, 4, 5, 6, kReturnLine};

// Settings values step with 32-bit wrapping, like every integer of the game.
std::int32_t PlusOne(std::int32_t value) {
  // The addition is done unsigned, so INT32_MAX plus one becomes INT32_MIN without signed
  // overflow.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 1u);
}

// The backdrop at the alpha in force, which is drawAlpha, over black: the
// picture left by the frame before must not show through it. A backdrop
// value without a picture leaves the screen cleared.
void DrawDimmedBackground(Program& program) {
  ClearScreen(program.canvas);
  DrawBackdrop(program, program.settings.backdrop);
}

void DrawDemonstration(Program& program) {
  Canvas& canvas = program.canvas;
  const DemoState& demo = program.demo;
  const bool colour = program.settings.colourMode != 0;
  struct Marcher {
    int invtype;
    int red, green, blue;
    float offset;
  };
  // Three invader rows 20 logical pixels apart; each row's colour is applied only in full-colour
  // mode.
  constexpr Marcher kMarchers[] = {{1, 0, 255, 0, 0}, {2, 0, 255, 255, 20}, {4, 255, 0, 255, 40}};
  for (const Marcher& m : kMarchers) {
    if (colour) SetColour(canvas, m.red, m.green, m.blue);
    DrawImage(canvas, InvaderImage(program.assets, program.settings.style, m.invtype), demo.demoFrame,
              demo.demoInvaderX + m.offset, 40);
  }
  // Back to white, so in mono mode the bunkers and base keep no tint.
  SetColour(canvas, 255, 255, 255);

  if (colour) SetColour(canvas, 255, 0, 0);
  const Image& block = program.assets.images[kImgBlock];
  ProduceBunkerBlocks(program.settings.bunkerCount, [&](int x, int y) {
    DrawImage(canvas, block, 0, static_cast<float>(x), static_cast<float>(y));
  });

  if (colour) SetColour(canvas, 0, 255, 255);
  DrawImage(canvas, BaseImage(program.assets, program.settings.style), 0, static_cast<float>(demo.demoBaseX), 215);
  SetAlpha(canvas, program.settings.drawAlpha);
  // The ground line under the base, from x 10 to 310, drawn at drawAlpha.
  DrawLine(canvas, 10, 226, 310, 226);
  SetColour(canvas, 255, 255, 255);
}

void DrawMenu(Program& program) {
  Canvas& canvas = program.canvas;
  for (const std::int32_t line : kMenuLineNumbers) {
    SetAlpha(canvas, line == program.menu.menuSelection ? program.settings.drawAlpha : kUnselectedAlpha);
    DrawText(canvas, OptionsLineText(program.screen, program.settings, line), 50, static_cast<float>(70 + 10 * line));
  }
  SetAlpha(canvas, program.settings.drawAlpha);
  // The asterisk sits 10 pixels left of the selected line's text, on the same y.
  DrawText(canvas, "*", 40, static_cast<float>(70 + 10 * program.menu.menuSelection));
}

// The display was opened again: the drawing layer is back at its defaults.
void RestoreRenderState(Program& program) {
  // The reopened display starts Masked at alpha 1, under which nothing would be dimmed.
  SetBlendMode(program.canvas, BlendMode::Alpha);
  SetAlpha(program.canvas, program.settings.drawAlpha);
}

void LeaveOptions(Program& program) {
  WriteSettingsFile(program);
  FlushKeys(program);
  program.menu.menuSelection = 2;
}

}  // namespace

void StepDemoBase(DemoState& demo, Random& rng) {
  // A draw of 1 turns the base left and 100 turns it right; any other draw keeps its direction.
  const std::int32_t wander = RandomInt(rng, 100, 1);
  if (wander == 1) demo.demoBaseDirection = -1;
  if (wander == 100) demo.demoBaseDirection = 1;
  // The base stops at x 10 or 297 and waits there until it is turned.
  if (demo.demoBaseDirection < 0 && demo.demoBaseX > 10) --demo.demoBaseX;
  if (demo.demoBaseDirection > 0 && demo.demoBaseX < 297) ++demo.demoBaseX;
}

void StepDemoInvaders(DemoState& demo) {
  demo.demoInvaderX = demo.demoInvaderX + demo.demoInvaderStep;
  // These compares are exact float compares, so the start and the step must land demoInvaderX
  // exactly on 10 or 255, or the invaders never turn.
  if (demo.demoInvaderX == 10.0f || demo.demoInvaderX == 255.0f) demo.demoInvaderStep = -demo.demoInvaderStep;
  ++demo.demoFrameTimer;
  // Every 20 steps the invaders swap between frames 0 and 1.
  if (demo.demoFrameTimer == 20) {
    demo.demoFrame = demo.demoFrame == 1 ? 0 : 1;
    demo.demoFrameTimer = 0;
  }
}

void ApplyOptionsLine(Program& program, std::int32_t line) {
  switch (line) {
    case 1:
      // Changing the resolution or the window mode reopens the display, so the render state is set
      // again afterwards.
      program.screen.ChangeResolution(program, 0);
      RestoreRenderState(program);
      break;
    case 2:
      program.screen.ToggleWindowed(program);
      RestoreRenderState(program);
      break;
    case 3:
      // Style cycles 1, 2, 3, 1; backdrop cycles 0 to 3; bunker count cycles 0 to 4.
      program.settings.style = PlusOne(program.settings.style);
      if (program.settings.style == 4) program.settings.style = 1;
      break;
    case 4:
      program.settings.backdrop = PlusOne(program.settings.backdrop);
      if (program.settings.backdrop == 4) program.settings.backdrop = 0;
      break;
    case 5:
      program.settings.colourMode = program.settings.colourMode == 0 ? 1 : 0;
      // Colour mode also picks the draw alpha: 0.75 in full colour, 0.5 in mono.
      program.settings.drawAlpha = program.settings.colourMode == 1 ? 0.75f : 0.5f;
      break;
    case 6:
      program.settings.bunkerCount = PlusOne(program.settings.bunkerCount);
      if (program.settings.bunkerCount == 5) program.settings.bunkerCount = 0;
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
    // The backdrop was already drawn at drawAlpha, which the previous frame's menu left in force.
    SetAlpha(canvas, program.settings.drawAlpha);
    DrawText(canvas, "OPTIONS", 130, 10);
    StepDemoInvaders(program.demo);
    DrawDemonstration(program);
    DrawMenu(program);

    if (KeyPressCount(program, kKeyF10) > 0) Screenshot(program);
    // Select on RETURN leaves; on any other line it changes that setting, and the next pass draws
    // the new value.
    if (Select(program)) {
      if (program.menu.menuSelection == kReturnLine) {
        LeaveOptions(program);
        return;
      }
      ApplyOptionsLine(program, program.menu.menuSelection);
    }
    // If both directions are reported in one frame, both are applied in turn.
    const MenuMove move = MenuMovement(program);
    if (move.next) program.menu.menuSelection = NextOptionsLine(program.menu.menuSelection);
    if (move.previous) program.menu.menuSelection = PreviousOptionsLine(program.menu.menuSelection);
    if (KeyPressCount(program, kKeyF10) > 0) Screenshot(program);
    // Escape leaves the same way RETURN does: the settings are written and the keys flushed.
    if (KeyPressCount(program, kKeyEscape) > 0) {
      LeaveOptions(program);
      return;
    }
    // Leaving returns before this call, so the last frame drawn is not presented.
    PresentFrame(program);
  }
}

}  // namespace zo
