/*
 * Parses the runner's input script text into ScriptEvents, one line at a time. ParseInputScript
 * splits the text at newlines, drops a trailing carriage return, and cuts each line into
 * blank-separated fields with Fields. It reads the present number with ParseWhole and hands the
 * rest to ParseEvent, which picks the action from the verb and the field count. The first bad line
 * stops parsing and is reported with its number; blank and # lines still count toward that number.
 * ScriptKeyName searches the same key table the other way.
 */
#include "platform/input_script.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <sstream>

#include "platform/keys.h"

namespace zo {

namespace {

struct KeyName {
  std::string_view name;
  int code;
};

// ParseEvent and ScriptKeyName both scan this table in order; a key not listed here can neither be
// scripted nor named.
constexpr std::array<KeyName, 8> kKeyNames = {{
    {"up", kKeyUp}, {"down", kKeyDown}, {"left", kKeyLeft}, {"right", kKeyRight},
    {"space", kKeySpace}, {"enter", kKeyEnter}, {"escape", kKeyEscape}, {"f10", kKeyF10},
}};

// Splits only on runs of spaces and tabs, so "5  tap\tup" gives three fields and a blank line
// gives none.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// The number must fill the whole field: "+5" and "5x" fail, a value too big for long long sets ec,
// and negatives are refused.
bool ParseWhole(std::string_view text, long long& out) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && out >= 0;
}

#if defined(__EMSCRIPTEN__)
// The browser build's C++ library has no std::from_chars for float. strtof
// reads the same plain decimal form, correctly rounded, in the C locale the
// program never leaves; the forms from_chars would refuse are refused first.
bool ParseFloat(std::string_view text, float& out) {
  if (text.empty() || text.front() == '+' || text.find_first_of(" \t\n\v\f\rxX") != std::string_view::npos) return false;
  // strtof needs a terminated string, which a string_view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  out = std::strtof(copy.c_str(), &end);
  return end == copy.c_str() + copy.size();
}
#else
bool ParseFloat(std::string_view text, float& out) {
  // std::from_chars for float parses the C locale's form; no locale surprises.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}
#endif

// Bounds are inclusive; a NaN fails both comparisons and is refused.
bool ParseAxis(std::string_view text, float& out) {
  return ParseFloat(text, out) && out >= -1.0f && out <= 1.0f;
}

// Fills event from the fields after P; false when they make no event.
bool ParseEvent(const std::vector<std::string_view>& f, ScriptEvent& event, bool& joystick) {
  // The caller has already checked for at least two fields.
  const std::string_view verb = f[1];
  if (f.size() == 2) {
    if (verb == "focus-lost") event.action = ScriptAction::FocusLost;
    else if (verb == "focus-gained") event.action = ScriptAction::FocusGained;
    else if (verb == "close") event.action = ScriptAction::Close;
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
    // Only a single digit 0 to 2 is a button; "3" and "10" are refused.
    if (arg.size() != 1 || arg[0] < '0' || arg[0] > '2') return false;
    event.button = arg[0] - '0';
    joystick = true;
    return true;
  }
  if (verb == "joy-x" || verb == "joy-y") {
    event.action = verb == "joy-x" ? ScriptAction::JoyX : ScriptAction::JoyY;
    // Set before the axis is checked, but a failed check rejects the whole script, so it never
    // counts.
    joystick = true;
    return ParseAxis(arg, event.value);
  }
  return false;
}

}  // namespace

std::string_view ScriptKeyName(int key) {
  for (const KeyName& k : kKeyNames) {
    if (k.code == key) return k.name;
  }
  return {};
}

std::optional<InputScript> ParseInputScript(std::string_view text, std::string& error) {
  InputScript script;
  long long lastPresent = 0;
  int number = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto fields = Fields(line);
    if (fields.empty() || fields[0][0] == '#') continue;
    ScriptEvent event;
    bool joystick = false;
    std::string problem;
    if (fields.size() < 2 || !ParseWhole(fields[0], event.present)) {
      problem = "expected a present number and an event";
    } else if (event.present < lastPresent) {
      problem = "present number goes back";
    } else if (!ParseEvent(fields, event, joystick)) {
      problem = "unknown event";
    }
    if (!problem.empty()) {
      std::ostringstream message;
      message << "input script line " << number << ": " << problem << ": " << line;
      error = message.str();
      return std::nullopt;
    }
    lastPresent = event.present;
    script.usesJoystick = script.usesJoystick || joystick;
    script.events.push_back(event);
  }
  return script;
}

}  // namespace zo
