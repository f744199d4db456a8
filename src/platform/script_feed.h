#pragma once
// Delivery of an input script's events, the one way every build replays
// one: the events of present P are queued right after present P (those of
// present 0 before the first frame) as window-system messages, taken in at
// the program's next keyboard query; joystick lines change what the next
// joystick read sees.
#include <cstddef>
#include <vector>

#include "platform/input_script.h"
#include "platform/platform.h"

namespace zo {

struct ScriptFeed {
  InputScript script;
  std::size_t next = 0;       // the first event not yet delivered
  JoystickReading joystick;   // as the script has set it so far
};

// Delivers every event due once `presents` frames have been shown.
void FeedScriptEvents(ScriptFeed& feed, long long presents, std::vector<InputEvent>& pending);

}  // namespace zo
