#pragma once
// The runner's input script: one event per line, "P event [argument]", P the
// present after which the event is queued (0: before the first frame).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zo {

enum class ScriptAction { KeyDown, KeyUp, KeyTap, JoyDown, JoyUp, JoyX, JoyY, FocusLost, FocusGained, Close };

struct ScriptEvent {
  long long present = 0;
  ScriptAction action = ScriptAction::KeyDown;
  int key = 0;         // scancode, for key events
  int button = 0;      // 0..2, for joy-down / joy-up
  float value = 0.0f;  // -1..1, for joy-x / joy-y
};

struct InputScript {
  std::vector<ScriptEvent> events;  // in file order; presents never decrease
  bool usesJoystick = false;        // any joy- line attaches a joystick
};

// The script's name of a key ("left", "space", ...); empty for a key the
// script format does not name.
std::string_view ScriptKeyName(int key);

// Empty optional on a bad line; error then names the line number and the line.
std::optional<InputScript> ParseInputScript(std::string_view text, std::string& error);

}  // namespace zo
