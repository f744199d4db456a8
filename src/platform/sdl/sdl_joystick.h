#pragma once
// The first joystick or game controller, opened once and read on demand.
#include <SDL.h>

#include "platform/platform.h"

namespace zo {

struct SdlJoystick {
  SDL_Joystick* joystick = nullptr;          // a plain joystick, or
  SDL_GameController* controller = nullptr;  // a device SDL knows as a controller
};

// Closes any open device, then opens the first one that opens.
void OpenFirstSdlJoystick(SdlJoystick& device);
void CloseSdlJoystick(SdlJoystick& device);
// Updates and reads the device; false when there is none or it went away.
bool ReadSdlJoystick(SdlJoystick& device, JoystickReading& out);

// A plain joystick's raw axis, -32768 .. 32767, as -1 .. +1 with no dead zone.
float ScaleJoystickAxis(Sint16 raw);
// A controller axis: the D-pad (exactly -1, 0 or +1) wins over the stick,
// which counts only once pushed past its dead zone.
float ControllerAxis(bool dpadNegative, bool dpadPositive, Sint16 stick);

}  // namespace zo
