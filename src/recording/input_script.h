#pragma once
// The runner's input script: one event per line, "P event [argument]", P the
// present after which the event is queued (0: before the first frame).
// Recordings (platform/recording.h) add a finer stamp, "P:N event": the N-th
// message intake (keyboard, focus and close events) or the N-th joystick read
// (joystick lines) after present P.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zo {

enum class ScriptAction {
  KeyDown, KeyUp, KeyTap, JoyDown, JoyUp, JoyX, JoyY, FocusLost, FocusGained, Close,
  JoyAttached, JoyDetached,  // recordings only: the joystick answers reads / stops answering
};

struct ScriptEvent {
  long long present = 0;
  ScriptAction action = ScriptAction::KeyDown;
  int key = 0;         // scancode, for key events
  int button = 0;      // 0..2 in scripts, 0..16 in recordings, for joy-down / joy-up
  float value = 0.0f;  // -1..1, for joy-x / joy-y
  long long query = 0; // N of "P:N": the intake or joystick read after present P; 0 for "P"
};

struct InputScript {
  std::vector<ScriptEvent> events;  // in file order; presents never decrease
  bool usesJoystick = false;        // any joy- line of a script attaches a joystick from start-up
};

// Whether the event is a joystick change (applied at a joystick read) rather
// than a message (delivered at a message intake).
bool IsJoystickAction(ScriptAction action);

// The script name of one of the eight keys ("space"), or nullptr.
const char* ScriptKeyName(int key);

// Empty optional on a bad line; error then names the line number and the line.
std::optional<InputScript> ParseInputScript(std::string_view text, std::string& error);

// The pieces shared with the recording parser.
std::vector<std::string_view> ScriptFields(std::string_view line);
// Calls `line` for every line with its number (from 1), without its line end;
// stops and returns false as soon as `line` does.
bool ForEachScriptLine(std::string_view text, const std::function<bool(int, std::string_view)>& line);
// A bad line as an error message shows it: at most 80 characters, each
// byte that is not printable ASCII written as \xHH (no terminal control
// sequence gets through), and "..." when the line goes on.
std::string ShownLine(std::string_view line);
// Parses an event line's fields; with `recording`, also "P:N" stamps,
// buttons up to 16 and joy-attached / joy-detached. Checks the order against
// `last` (the previous events of the same kind) and updates it. Returns the
// problem, or an empty text.
struct ScriptOrder {
  long long present = 0;
  long long messageQuery = 0;
  long long joystickQuery = 0;
};
std::string ParseScriptEvent(const std::vector<std::string_view>& fields, bool recording, ScriptOrder& last,
                             ScriptEvent& event);

}  // namespace zo
