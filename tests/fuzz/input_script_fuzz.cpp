// Input-script texts of any kind: either a script whose events are all
// well formed, or a refusal that names the line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "recording/input_script.h"
#include "platform/keys.h"

namespace {

// Only these eight keys may appear in a parsed script; a key event naming any other aborts the
// run.
bool IsScriptKey(int key) {
  for (int k : {zo::kKeyUp, zo::kKeyDown, zo::kKeyLeft, zo::kKeyRight, zo::kKeySpace, zo::kKeyEnter, zo::kKeyEscape,
                zo::kKeyF10}) {
    if (key == k) return true;
  }
  return false;
}

void Check(const zo::InputScript& script) {
  long long last = 0;
  bool joystick = false;
  // Presents must never decrease. Key events need a script key and joystick buttons must be 0 to
  // 2. The negated range test also aborts on a NaN axis value, and other actions go unchecked.
  for (const zo::ScriptEvent& e : script.events) {
    if (e.present < last) std::abort();
    last = e.present;
    switch (e.action) {
      case zo::ScriptAction::KeyDown:
      case zo::ScriptAction::KeyUp:
      case zo::ScriptAction::KeyTap:
        if (!IsScriptKey(e.key)) std::abort();
        break;
      case zo::ScriptAction::JoyDown:
      case zo::ScriptAction::JoyUp:
        if (e.button < 0 || e.button > 2) std::abort();
        joystick = true;
        break;
      case zo::ScriptAction::JoyX:
      case zo::ScriptAction::JoyY:
        if (!(e.value >= -1.0f && e.value <= 1.0f)) std::abort();
        joystick = true;
        break;
      default:
        break;
    }
  }
  // usesJoystick must be set exactly when some joystick event was parsed.
  if (joystick != script.usesJoystick) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto script = zo::ParseInputScript(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (script) {
    Check(*script);
  } else if (error.rfind("input script line ", 0) != 0) {
    std::abort();
  }
  return 0;
}
