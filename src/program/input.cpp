/*
 * Turns platform events and joystick reads into held-key state and press counts. Every query
 * drains pending input first, so no separate poll is needed, and reading a count zeroes it, so
 * each press is reported once.
 */
#include "program/input.h"

#include <vector>

#include "platform/platform.h"
#include "program/program.h"
#include "base/text.h"

namespace zo {

namespace {

void ClearKeys(Keyboard& keyboard) {
  keyboard.down.fill(false);
  keyboard.presses.fill(0);
}

void ReadJoystick(Program& program) {
  JoystickReading reading;
  if (!program.platform.ReadJoystick(reading)) return;  // a failed read keeps the old values
  Joystick& joy = program.joystick;
  // Only buttons that went from up to down count: an old value of 0b001 and a new one of 0b011
  // give 0b010, one press of button 1.
  const std::uint32_t pressed = reading.buttons & ~joy.buttons;
  for (std::size_t b = 0; b < joy.presses.size(); ++b) {
    if (pressed & (1u << b)) ++joy.presses[b];
  }
  joy.buttons = reading.buttons;
  joy.x = reading.x;
  joy.y = reading.y;
}

}  // namespace

void TakeInMessages(Program& program) {
  // TakeEvents appends, so the reused buffer is cleared first.
  static thread_local std::vector<InputEvent> events;
  events.clear();
  program.platform.TakeEvents(events);
  Keyboard& keyboard = program.keyboard;
  for (const InputEvent& event : events) {
    switch (event.type) {
      case EventType::KeyDown:
        // A KeyDown for a key already down adds no press.
        if (event.repeat || event.key < 0 || event.key >= kKeyCodeCount) break;
        if (!keyboard.down[event.key]) ++keyboard.presses[event.key];
        keyboard.down[event.key] = true;
        break;
      case EventType::KeyUp:
        if (event.key >= 0 && event.key < kKeyCodeCount) keyboard.down[event.key] = false;
        break;
      case EventType::FocusLost:
      case EventType::FocusGained:
        ClearKeys(keyboard);
        break;
      case EventType::CloseRequest:
        EndAtOnce();
    }
  }
}

std::int32_t KeyPressCount(Program& program, int key) {
  TakeInMessages(program);
  const std::int32_t count = program.keyboard.presses[key];
  program.keyboard.presses[key] = 0;
  return count;
}

bool KeyDown(Program& program, int key) {
  TakeInMessages(program);
  return program.keyboard.down[key];
}

void FlushKeys(Program& program) {
  TakeInMessages(program);
  ClearKeys(program.keyboard);
}

float JoystickX(Program& program) {
  ReadJoystick(program);
  return program.joystick.x;
}

float JoystickY(Program& program) {
  ReadJoystick(program);
  return program.joystick.y;
}

std::int32_t JoystickPressCount(Program& program, int button) {
  ReadJoystick(program);
  const std::int32_t count = program.joystick.presses[button];
  program.joystick.presses[button] = 0;
  return count;
}

bool Fire(Program& program) {
  // The check short-circuits: once space has a press, the joystick's counts are not read or
  // cleared and wait for a later call.
  return KeyPressCount(program, kKeySpace) > 0 || JoystickPressCount(program, 0) > 0 ||
         JoystickPressCount(program, 1) > 0 || JoystickPressCount(program, 2) > 0;
}

bool Select(Program& program) { return Fire(program) || KeyPressCount(program, kKeyEnter) > 0; }

MenuMove MenuMovement(Program& program) {
  const std::int32_t y = TruncateToInt(JoystickY(program));
  MenuMove move;
  const bool downWanted = KeyPressCount(program, kKeyDown) > 0 || y > 0;
  // A held stick moves once: y of 1 after 0 moves, and a second frame at 1 doesn't. A key press
  // moves while the stick rests at 0.
  move.next = downWanted && (y != program.menu.lastJoyY || y == 0);
  const bool upWanted = KeyPressCount(program, kKeyUp) > 0 || y < 0;
  move.previous = upWanted && (y != program.menu.lastJoyY || y == 0);
  program.menu.lastJoyY = y;
  return move;
}

}  // namespace zo
