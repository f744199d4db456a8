#pragma once
// Input queries: key press counts and down flags, the first joystick's axes
// and button press counts, and the composite Select, Fire and menu movement.
#include <array>
#include <cstdint>

#include "platform/keys.h"

namespace zo {

struct Program;

struct Keyboard {
  std::array<bool, kKeyCodeCount> down{};
  std::array<std::int32_t, kKeyCodeCount> presses{};
};

struct Joystick {
  bool attached = false;
  float x = 0.0f;
  float y = 0.0f;
  std::uint32_t buttons = 0;
  std::array<std::int32_t, 17> presses{};
};

// Takes in every pending window-system message (keys, focus, close request).
void TakeInMessages(Program& program);

// Returns the key's press count and sets it to 0.
std::int32_t KeyPressCount(Program& program, int key);
bool KeyDown(Program& program, int key);
// Clears the down flag and press count of every key (after taking in messages).
void FlushKeys(Program& program);

float JoystickX(Program& program);
float JoystickY(Program& program);
std::int32_t JoystickPressCount(Program& program, int button);

// Space, joystick buttons 0, 1, 2, then Enter; stops at the first press.
bool Select(Program& program);
// Space, then joystick buttons 0, 1, 2; stops at the first press.
bool Fire(Program& program);

// Menu movement of the title and options screens: whether to move to the
// next item and then to the previous one (both can happen in one frame);
// updates lastJoyY. Both arrow keys' counts are read every time.
struct MenuMove {
  bool next = false;
  bool previous = false;
};
MenuMove MenuMovement(Program& program);

}  // namespace zo
