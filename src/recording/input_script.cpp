/*
 * Parses the runner's input script into events. ForEachScriptLine cuts the text into lines,
 * ScriptFields splits each line on spaces and tabs, and ParseScriptEvent reads the stamp and the
 * action and checks their order. ParseInputScript collects the events, skips blank and # lines,
 * and stops at the first bad line. One ScriptOrder is carried across lines: presents may not fall,
 * and within one present the message and joystick query numbers may not fall either.
 */
#include "recording/input_script.h"

#include <array>
#include <charconv>

#include "platform/keys.h"
#include "base/text.h"

namespace zo {

namespace {

struct KeyName {
  std::string_view name;
  int code;
};

// These are the eight key names a script accepts; ScriptKeyName maps codes back through the same
// table.
constexpr std::array<KeyName, 8> kKeyNames = {{
    {"up", kKeyUp}, {"down", kKeyDown}, {"left", kKeyLeft}, {"right", kKeyRight},
    {"space", kKeySpace}, {"enter", kKeyEnter}, {"escape", kKeyEscape}, {"f10", kKeyF10},
}};

// The whole text must be consumed, so "12x" and "" fail. from_chars accepts a leading minus, which
// out >= 0 then rejects; a plus sign or spaces fail.
bool ParseWhole(std::string_view text, long long& out) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && out >= 0;
}

bool ParseAxis(std::string_view text, float& out) {
  // Axis values outside -1..1 are refused rather than clamped.
  return ParseReal(text, out) && out >= -1.0f && out <= 1.0f;
}

// "P" or, in a recording, "P:N" with N at least 1.
bool ParseStamp(std::string_view text, bool recording, ScriptEvent& event) {
  const std::size_t colon = text.find(':');
  // A plain "P" leaves query at 0.
  if (colon == std::string_view::npos) return ParseWhole(text, event.present);
  // Outside a recording any colon fails, and "3:0" fails even in a recording.
  return recording && ParseWhole(text.substr(0, colon), event.present) &&
         ParseWhole(text.substr(colon + 1), event.query) && event.query >= 1;
}

// Fills event from the fields after the stamp; false when they make no event.
bool ParseAction(const std::vector<std::string_view>& f, bool recording, ScriptEvent& event) {
  const std::string_view verb = f[1];
  // Lines with two fields hold only verbs that take no argument.
  if (f.size() == 2) {
    if (verb == "focus-lost") event.action = ScriptAction::FocusLost;
    else if (verb == "focus-gained") event.action = ScriptAction::FocusGained;
    else if (verb == "close") event.action = ScriptAction::Close;
    else if (recording && verb == "joy-attached") event.action = ScriptAction::JoyAttached;
    else if (recording && verb == "joy-detached") event.action = ScriptAction::JoyDetached;
    else return false;
    return true;
  }
  if (f.size() != 3) return false;
  const std::string_view arg = f[2];
  if (verb == "down" || verb == "up" || verb == "tap") {
    event.action = verb == "down" ? ScriptAction::KeyDown : verb == "up" ? ScriptAction::KeyUp : ScriptAction::KeyTap;
    for (const KeyName& k : kKeyNames) {
      if (k.name == arg) {
        event.key = k.code;
        return true;
      }
    }
    return false;
  }
  if (verb == "joy-down" || verb == "joy-up") {
    event.action = verb == "joy-down" ? ScriptAction::JoyDown : ScriptAction::JoyUp;
    long long button = 0;
    // Buttons go up to 2 in scripts and 16 in recordings, with at most two digits and no leading
    // zero, so "02" and "007" fail while "0" passes.
    if (!ParseWhole(arg, button) || button > (recording ? 16 : 2) || arg.size() > 2 || (arg.size() == 2 && arg[0] == '0')) {
      return false;
    }
    event.button = static_cast<int>(button);
    return true;
  }
  if (verb == "joy-x" || verb == "joy-y") {
    event.action = verb == "joy-x" ? ScriptAction::JoyX : ScriptAction::JoyY;
    return ParseAxis(arg, event.value);
  }
  return false;
}

}  // namespace

const char* ScriptKeyName(int key) {
  for (const KeyName& k : kKeyNames) {
    // The name can be returned as a C string because each table name is a literal, so a zero byte
    // follows it.
    if (k.code == key) return k.name.data();
  }
  return nullptr;
}

bool IsJoystickAction(ScriptAction action) {
  switch (action) {
    case ScriptAction::JoyDown:
    case ScriptAction::JoyUp:
    case ScriptAction::JoyX:
    case ScriptAction::JoyY:
    case ScriptAction::JoyAttached:
    case ScriptAction::JoyDetached:
      return true;
    default:
      return false;
  }
}

std::vector<std::string_view> ScriptFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  // Runs of spaces and tabs separate fields, so leading, trailing or repeated ones make no empty
  // field.
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

bool ForEachScriptLine(std::string_view text, const std::function<bool(int, std::string_view)>& line) {
  int number = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view current = text.substr(pos, end - pos);
    // After the last line pos lands at or past the end, so a text ending in a line feed gives no
    // extra empty line.
    pos = end + 1;
    ++number;
    // Only one carriage return, just before the line feed, is dropped.
    if (!current.empty() && current.back() == '\r') current.remove_suffix(1);
    if (!line(number, current)) return false;
  }
  return true;
}

std::string ShownLine(std::string_view line) {
  constexpr std::size_t kShown = 80;
  std::string shown;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    constexpr char kHex[] = "0123456789abcdef";
    const std::string piece =
        byte >= 0x20 && byte < 0x7F ? std::string(1, line[i]) : std::string{'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    // A piece is never split: when it would take the text past 80 characters, the text so far ends
    // with "...".
    if (shown.size() + piece.size() > kShown) return shown + "...";
    shown += piece;
  }
  return shown;
}

std::string ParseScriptEvent(const std::vector<std::string_view>& fields, bool recording, ScriptOrder& last,
                             ScriptEvent& event) {
  if (fields.size() < 2 || !ParseStamp(fields[0], recording, event)) {
    return "expected a present number and an event";
  }
  // This is checked before the action, so a present that goes back is reported even when the verb
  // is unknown.
  if (event.present < last.present) return "present number goes back";
  if (!ParseAction(fields, recording, event)) return "unknown event";
  // Message intakes and joystick reads are numbered separately, so each event is compared with the
  // last query of its own kind.
  long long& query = IsJoystickAction(event.action) ? last.joystickQuery : last.messageQuery;
  // A new present restarts both counts, so "5:3" followed by "6:1" is accepted.
  if (event.present > last.present) {
    last.messageQuery = 0;
    last.joystickQuery = 0;
  }
  // Within one present, "2:4" followed by "2:3" of the same kind fails, while equal numbers pass.
  if (event.query < query) return "intake or read number goes back";
  last.present = event.present;
  query = event.query;
  return {};
}

std::optional<InputScript> ParseInputScript(std::string_view text, std::string& error) {
  InputScript script;
  ScriptOrder last;
  const bool parsed = ForEachScriptLine(text, [&](int number, std::string_view line) {
    const auto fields = ScriptFields(line);
    // A field is never empty, so [0] is in range; a first field starting with # marks a comment
    // line.
    if (fields.empty() || fields[0][0] == '#') return true;
    ScriptEvent event;
    // Scripts are parsed as non-recordings, so "P:N" stamps, buttons above 2 and joy-attached
    // lines are errors here.
    const std::string problem = ParseScriptEvent(fields, false, last, event);
    if (!problem.empty()) {
      error = "input script line " + std::to_string(number) + ": " + problem + ": " + ShownLine(line);
      return false;
    }
    // A single joystick line anywhere marks the whole script.
    script.usesJoystick = script.usesJoystick || IsJoystickAction(event.action);
    script.events.push_back(event);
    return true;
  });
  if (!parsed) return std::nullopt;
  return script;
}

}  // namespace zo
