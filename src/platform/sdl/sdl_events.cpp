/*
 * Maps each SDL event the game cares about onto an InputEvent, and reports renderer resets through
 * a separate check; the caller polls SDL and passes every event through both.
 */
#include "platform/sdl/sdl_events.h"

namespace zo {
namespace {

bool TranslateWindowEvent(const SDL_WindowEvent& event, InputEvent& out) {
  switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
      out = InputEvent{EventType::FocusLost};
      return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      out = InputEvent{EventType::FocusGained};
      return true;
    case SDL_WINDOWEVENT_CLOSE:
      out = InputEvent{EventType::CloseRequest};
      return true;
    default:
      return false;
  }
}

}  // namespace

bool TranslateSdlEvent(const SDL_Event& event, InputEvent& out) {
  switch (event.type) {
    case SDL_KEYDOWN:
      // Keys are identified by scancode, the physical key position, so the keyboard layout does
      // not change them; only key-down carries SDL's auto-repeat flag, and key-up always gives
      // false.
      out = InputEvent{EventType::KeyDown, static_cast<int>(event.key.keysym.scancode), event.key.repeat != 0};
      return true;
    case SDL_KEYUP:
      out = InputEvent{EventType::KeyUp, static_cast<int>(event.key.keysym.scancode), false};
      return true;
    case SDL_WINDOWEVENT:
      return TranslateWindowEvent(event.window, out);
    case SDL_QUIT:
      out = InputEvent{EventType::CloseRequest};
      return true;
    default:
      return false;
  }
}

bool IsRenderReset(const SDL_Event& event) {
  return event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET;
}

}  // namespace zo
