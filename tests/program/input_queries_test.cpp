// Press counts, down flags, flushes and the composite inputs.
#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "support/scripted_platform.h"
#include "program/input.h"
#include "program/program.h"

namespace zo {
namespace {

struct InputFixture : ::testing::Test {
  InputFixture() : platform(".", JoystickScript()), program(platform) { platform.EnumerateJoysticks(); }

  static InputScript JoystickScript() {
    InputScript script;
    script.usesJoystick = true;
    return script;
  }
  void Down(int key, bool repeat = false) { platform.QueueEvent({EventType::KeyDown, key, repeat}); }
  void Up(int key) { platform.QueueEvent({EventType::KeyUp, key, false}); }

  ScriptedPlatform platform;
  Program program;
};

TEST_F(InputFixture, HeldKeyCountsOnceAndAutoRepeatNever) {
  Down(kKeySpace);
  Down(kKeySpace, true);
  Down(kKeySpace, true);
  EXPECT_EQ(KeyPressCount(program, kKeySpace), 1);
  EXPECT_TRUE(KeyDown(program, kKeySpace));
  Down(kKeySpace);  // still held: a repeated key-down message without the flag
  EXPECT_EQ(KeyPressCount(program, kKeySpace), 0);
  Up(kKeySpace);
  EXPECT_FALSE(KeyDown(program, kKeySpace));
  Down(kKeySpace);
  EXPECT_EQ(KeyPressCount(program, kKeySpace), 1);
}

TEST_F(InputFixture, TwoPressesBetweenQueriesAreReportedTogether) {
  for (int i = 0; i < 2; ++i) {
    Down(kKeyDown);
    Up(kKeyDown);
  }
  EXPECT_EQ(KeyPressCount(program, kKeyDown), 2);
  EXPECT_EQ(KeyPressCount(program, kKeyDown), 0);
}

TEST_F(InputFixture, FlushAndFocusChangesClearPendingPresses) {
  Down(kKeyEscape);
  FlushKeys(program);  // takes in the pending message first, then clears
  EXPECT_EQ(KeyPressCount(program, kKeyEscape), 0);
  EXPECT_FALSE(KeyDown(program, kKeyEscape));

  Down(kKeyLeft);
  platform.QueueEvent({EventType::FocusLost, 0, false});
  EXPECT_FALSE(KeyDown(program, kKeyLeft));
  EXPECT_EQ(KeyPressCount(program, kKeyLeft), 0);
}

TEST_F(InputFixture, SelectStopsAtTheFirstPressAndKeepsTheRest) {
  // Buttons 0 and 1 pressed together: button 0 selects, button 1 stays counted.
  InputScript script;
  script.usesJoystick = true;
  script.events = {{0, ScriptAction::JoyDown, 0, 0, 0.0f}, {0, ScriptAction::JoyDown, 0, 1, 0.0f}};
  ScriptedPlatform pads(".", script);
  Program p(pads);
  pads.EnumerateJoysticks();
  EXPECT_TRUE(Select(p));
  EXPECT_EQ(p.joystick.presses[1], 1);
  EXPECT_TRUE(Fire(p));
  EXPECT_FALSE(Select(p));  // held buttons are not pressed again

  Down(kKeyEnter);
  EXPECT_FALSE(Fire(program));  // Enter does not fire
  EXPECT_TRUE(Select(program));
}

TEST(MenuMovement, JoystickMovesOncePerEndPositionAndKeysAreReadEveryFrame) {
  InputScript script;
  script.usesJoystick = true;
  script.events = {{0, ScriptAction::JoyY, 0, 0, 1.0f}, {1, ScriptAction::JoyY, 0, 0, 0.999f},
                   {2, ScriptAction::JoyY, 0, 0, 1.0f}};
  ScriptedPlatform pads(".", script);
  Program p(pads);
  pads.EnumerateJoysticks();
  // Held fully down: one move, then none while it stays there.
  EXPECT_TRUE(MenuMovement(p).next);
  pads.QueueEvent({EventType::KeyDown, kKeyDown, false});
  const MenuMove held = MenuMovement(p);
  EXPECT_FALSE(held.next);  // arrow presses are read but ignored at an end position
  EXPECT_EQ(p.keyboard.presses[kKeyDown], 0);
  pads.Show(p.canvas.picture, false);  // present 1: the stick leaves the end (0.999 truncates to 0)
  EXPECT_FALSE(MenuMovement(p).next);
  EXPECT_EQ(p.menu.lastJoyY, 0);
  pads.Show(p.canvas.picture, false);  // present 2: back at the end position
  EXPECT_TRUE(MenuMovement(p).next);
}

}  // namespace
}  // namespace zo
