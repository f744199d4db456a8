/*
 * Opens one input device, using SDL's game-controller view when SDL recognises it, and turns its
 * state into a JoystickReading of two axes in -1 .. +1 plus a button bitmask. SdlJoystick holds at
 * most one open handle, ReadSdlJoystick dispatches on whichever pointer is set, and
 * CloseSdlJoystick sets both back to null.
 */
#include "platform/sdl/sdl_joystick.h"

#include <algorithm>
#include <cstdlib>

namespace zo {
namespace {

// Caps the buttons read so every `1u << b` stays inside the 32-bit mask.
constexpr int kButtonBits = 17;           // buttons 0 .. 16
constexpr int kStickDeadZone = 8000;      // of 32767
constexpr float kRawRange = 65535.0f;     // raw axis shifted to 0 .. 65535

std::uint32_t ReadJoystickButtons(SDL_Joystick* joystick) {
  std::uint32_t buttons = 0;
  const int count = std::min(SDL_JoystickNumButtons(joystick), kButtonBits);
  for (int b = 0; b < count; ++b) {
    if (SDL_JoystickGetButton(joystick, b) != 0) buttons |= 1u << b;
  }
  return buttons;
}

// Controller buttons keep SDL's numbering, which starts south, east, west
// (A, B, X); the D-pad is read as axes, not buttons.
std::uint32_t ReadControllerButtons(SDL_GameController* controller) {
  std::uint32_t buttons = 0;
  // Stops at DPAD_UP, the first D-pad entry in SDL's button enum, so D-pad presses never appear as
  // buttons; they reach the axes instead.
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_DPAD_UP; ++b) {
    if (SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(b)) != 0) {
      buttons |= 1u << b;
    }
  }
  return buttons;
}

bool ReadPlainJoystick(SDL_Joystick* joystick, JoystickReading& out) {
  // Refreshes SDL's joystick state before reading, so the reading is current even when no events
  // were pumped since; a detached device gives false.
  SDL_JoystickUpdate();
  if (!SDL_JoystickGetAttached(joystick)) return false;
  out.x = SDL_JoystickNumAxes(joystick) > 0 ? ScaleJoystickAxis(SDL_JoystickGetAxis(joystick, 0)) : 0.0f;
  out.y = SDL_JoystickNumAxes(joystick) > 1 ? ScaleJoystickAxis(SDL_JoystickGetAxis(joystick, 1)) : 0.0f;
  out.buttons = ReadJoystickButtons(joystick);
  return true;
}

bool ReadController(SDL_GameController* controller, JoystickReading& out) {
  SDL_GameControllerUpdate();
  if (!SDL_GameControllerGetAttached(controller)) return false;
  auto held = [controller](SDL_GameControllerButton button) {
    return SDL_GameControllerGetButton(controller, button) != 0;
  };
  out.x = ControllerAxis(held(SDL_CONTROLLER_BUTTON_DPAD_LEFT), held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
                         SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX));
  out.y = ControllerAxis(held(SDL_CONTROLLER_BUTTON_DPAD_UP), held(SDL_CONTROLLER_BUTTON_DPAD_DOWN),
                         SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY));
  out.buttons = ReadControllerButtons(controller);
  return true;
}

}  // namespace

float ScaleJoystickAxis(Sint16 raw) {
  // Shifts to 0 .. 65535, then maps linearly: -32768 gives -1, 32767 gives +1, and 0 gives about
  // +0.000015 rather than exactly 0.
  return static_cast<float>(raw + 32768) * 2.0f / kRawRange - 1.0f;
}

float ControllerAxis(bool dpadNegative, bool dpadPositive, Sint16 stick) {
  // Exactly one D-pad direction held decides the axis; both or neither fall through to the stick.
  // Example: a stick value of 8000 gives 0, and 8001 gives about 0.24.
  if (dpadNegative != dpadPositive) return dpadNegative ? -1.0f : 1.0f;
  if (std::abs(static_cast<int>(stick)) <= kStickDeadZone) return 0.0f;
  return ScaleJoystickAxis(stick);
}

void OpenFirstSdlJoystick(SdlJoystick& device) {
  CloseSdlJoystick(device);
  const int count = SDL_NumJoysticks();
  for (int index = 0; index < count; ++index) {
    if (SDL_IsGameController(index)) {
      device.controller = SDL_GameControllerOpen(index);
      // A device that fails to open is skipped and the next index is tried; if none opens, both
      // handles stay null.
      if (device.controller != nullptr) return;
    } else {
      device.joystick = SDL_JoystickOpen(index);
      if (device.joystick != nullptr) return;
    }
  }
}

void CloseSdlJoystick(SdlJoystick& device) {
  if (device.controller != nullptr) SDL_GameControllerClose(device.controller);
  if (device.joystick != nullptr) SDL_JoystickClose(device.joystick);
  device = SdlJoystick{};
}

bool ReadSdlJoystick(SdlJoystick& device, JoystickReading& out) {
  if (device.controller != nullptr) return ReadController(device.controller, out);
  if (device.joystick != nullptr) return ReadPlainJoystick(device.joystick, out);
  return false;
}

}  // namespace zo
