/*
 * Moves due script events out of a ScriptFeed: each call delivers, in file order, the events whose
 * present is at most the given count, advancing next past them so none is delivered twice. Key,
 * focus and close lines become InputEvents appended to pending; joystick lines update the feed's
 * stored reading instead.
 */
#include "platform/script_feed.h"

namespace zo {

void FeedScriptEvents(ScriptFeed& feed, long long presents, std::vector<InputEvent>& pending) {
  const std::vector<ScriptEvent>& events = feed.script.events;
  while (feed.next < events.size() && events[feed.next].present <= presents) {
    const ScriptEvent& e = events[feed.next++];
    JoystickReading& joystick = feed.joystick;
    switch (e.action) {
      case ScriptAction::KeyDown: pending.push_back({EventType::KeyDown, e.key, false}); break;
      case ScriptAction::KeyUp: pending.push_back({EventType::KeyUp, e.key, false}); break;
      // A tap queues a key-down followed at once by its key-up in the same call.
      case ScriptAction::KeyTap:
        pending.push_back({EventType::KeyDown, e.key, false});
        pending.push_back({EventType::KeyUp, e.key, false});
        break;
      case ScriptAction::FocusLost: pending.push_back({EventType::FocusLost, 0, false}); break;
      case ScriptAction::FocusGained: pending.push_back({EventType::FocusGained, 0, false}); break;
      case ScriptAction::Close: pending.push_back({EventType::CloseRequest, 0, false}); break;
      // Button 2 sets bit value 4; the other buttons keep their state.
      case ScriptAction::JoyDown: joystick.buttons |= 1u << e.button; break;
      case ScriptAction::JoyUp: joystick.buttons &= ~(1u << e.button); break;
      case ScriptAction::JoyX: joystick.x = e.value; break;
      case ScriptAction::JoyY: joystick.y = e.value; break;
    }
  }
}

}  // namespace zo
