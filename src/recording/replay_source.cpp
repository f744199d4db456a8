/*
 * Plays an InputScript back through the platform's input calls. The constructor splits the event
 * indices into message lines and joystick lines, keeping script order, so Intake and Read each
 * move their own cursor. Each compares a line's stamp with the present count and its own
 * per-present count, both restarted by Presented. Joystick lines change a held reading that Read
 * hands out while a joystick is attached.
 */
#include "recording/replay_source.h"

#include <utility>

namespace zo {

ReplaySource::ReplaySource(InputScript script) : script_(std::move(script)) {
  // Each list keeps script order, which the cursors rely on to stop at the first line not yet due.
  for (std::size_t i = 0; i < script_.events.size(); ++i) {
    (IsJoystickAction(script_.events[i].action) ? joystick_ : messages_).push_back(i);
  }
}

void ReplaySource::Presented() {
  ++present_;
  intakes_ = 0;
  reads_ = 0;
}

bool ReplaySource::Due(const ScriptEvent& event, long long count) const {
  // A line stamped 12:2 is due at the second intake of present 12, or at once in any later
  // present, so a late line is delivered rather than lost.
  return event.present < present_ || (event.present == present_ && event.query <= count);
}

void ReplaySource::Intake(std::vector<InputEvent>& out) {
  ++intakes_;
  while (nextMessage_ < messages_.size() && Due(script_.events[messages_[nextMessage_]], intakes_)) {
    const ScriptEvent& e = script_.events[messages_[nextMessage_++]];
    switch (e.action) {
      case ScriptAction::KeyDown: out.push_back({EventType::KeyDown, e.key, false}); break;
      case ScriptAction::KeyUp: out.push_back({EventType::KeyUp, e.key, false}); break;
      // A tap is delivered as a down and an up within the same intake.
      case ScriptAction::KeyTap:
        out.push_back({EventType::KeyDown, e.key, false});
        out.push_back({EventType::KeyUp, e.key, false});
        break;
      case ScriptAction::FocusLost: out.push_back({EventType::FocusLost, 0, false}); break;
      case ScriptAction::FocusGained: out.push_back({EventType::FocusGained, 0, false}); break;
      case ScriptAction::Close: out.push_back({EventType::CloseRequest, 0, false}); break;
      default: break;
    }
  }
}

bool ReplaySource::Read(JoystickReading& out) {
  ++reads_;
  while (nextJoystick_ < joystick_.size() && Due(script_.events[joystick_[nextJoystick_]], reads_)) {
    const ScriptEvent& e = script_.events[joystick_[nextJoystick_++]];
    switch (e.action) {
      case ScriptAction::JoyDown: reading_.buttons |= 1u << e.button; break;
      case ScriptAction::JoyUp: reading_.buttons &= ~(1u << e.button); break;
      case ScriptAction::JoyX: reading_.x = e.value; break;
      case ScriptAction::JoyY: reading_.y = e.value; break;
      case ScriptAction::JoyAttached: attached_ = true; break;
      case ScriptAction::JoyDetached: attached_ = false; break;
      default: break;
    }
  }
  // Changes due while detached are still applied, so the reading is current once the joystick is
  // attached again.
  if (!attached_) return false;
  out = reading_;
  return true;
}

}  // namespace zo
