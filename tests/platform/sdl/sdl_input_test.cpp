// The SDL input path: window-system events as the game sees them, joystick
// axis scaling, and reading virtual joysticks and controllers.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_joystick.h"
#include "platform/sdl/sdl_platform.h"

namespace zo {
namespace {

// Builds a bare key event; every other field stays zero, so the tests depend only on the type,
// scancode and repeat flag.
SDL_Event KeyEvent(Uint32 type, SDL_Scancode code, Uint8 repeat) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym.scancode = code;
  event.key.repeat = repeat;
  return event;
}

SDL_Event WindowEvent(SDL_WindowEventID id) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = static_cast<Uint8>(id);
  return event;
}

SDL_Event PlainEvent(Uint32 type) {
  SDL_Event event{};
  event.type = type;
  return event;
}

TEST(SdlEvents, TranslatesTheEventsTheGameTakesIn) {
  struct Case {
    SDL_Event event;
    EventType type;
    int key;
    bool repeat;
  };
  // The expected key is the SDL scancode's own number (space 44, left 80, F10 67, audio
  // fast-forward 286), so scancodes pass through unmapped, even ones far past the usual keys.
  const Case cases[] = {
      {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE, 0), EventType::KeyDown, 44, false},
      {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LEFT, 1), EventType::KeyDown, 80, true},
      {KeyEvent(SDL_KEYUP, SDL_SCANCODE_F10, 0), EventType::KeyUp, 67, false},
      {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_AUDIOFASTFORWARD, 0), EventType::KeyDown, 286, false},
      {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), EventType::FocusLost, 0, false},
      {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), EventType::FocusGained, 0, false},
      {WindowEvent(SDL_WINDOWEVENT_CLOSE), EventType::CloseRequest, 0, false},
      {PlainEvent(SDL_QUIT), EventType::CloseRequest, 0, false},
  };
  for (const Case& c : cases) {
    // Starts from values no case expects (KeyUp, key -1, repeat true), so every field must be
    // written by the translation; window and quit events must reset key to 0 and repeat to false
    // themselves.
    InputEvent out{EventType::KeyUp, -1, true};
    ASSERT_TRUE(TranslateSdlEvent(c.event, out)) << "event type " << c.event.type;
    EXPECT_EQ(out.type, c.type) << "event type " << c.event.type;
    EXPECT_EQ(out.key, c.key) << "event type " << c.event.type;
    EXPECT_EQ(out.repeat, c.repeat) << "event type " << c.event.type;
  }
}

// Device, controller, mouse, text and other window events must all return false, so the game never
// receives them as input.
TEST(SdlEvents, IgnoresEverythingElse) {
  const SDL_Event others[] = {
      PlainEvent(SDL_JOYDEVICEADDED),        PlainEvent(SDL_JOYAXISMOTION),
      PlainEvent(SDL_CONTROLLERDEVICEADDED), PlainEvent(SDL_CONTROLLERBUTTONDOWN),
      PlainEvent(SDL_MOUSEMOTION),           PlainEvent(SDL_TEXTINPUT),
      PlainEvent(SDL_RENDER_TARGETS_RESET),  WindowEvent(SDL_WINDOWEVENT_EXPOSED),
      WindowEvent(SDL_WINDOWEVENT_MOVED),
  };
  for (const SDL_Event& event : others) {
    InputEvent out;
    EXPECT_FALSE(TranslateSdlEvent(event, out)) << "event type " << event.type;
  }
  // A render-targets reset is not passed to the game as an event, yet IsRenderReset still picks it
  // out, together with a device reset.
  EXPECT_TRUE(IsRenderReset(PlainEvent(SDL_RENDER_TARGETS_RESET)));
  EXPECT_TRUE(IsRenderReset(PlainEvent(SDL_RENDER_DEVICE_RESET)));
  EXPECT_FALSE(IsRenderReset(PlainEvent(SDL_KEYDOWN)));
}

TEST(SdlJoystickAxis, ScalesTheFullRangeWithNoDeadZone) {
  struct Case {
    Sint16 raw;
    float expected;
  };
  // (raw + 32768) * 2 / 65535 - 1 in single precision.
  const Case cases[] = {
      {-32768, -1.0f},
      {32767, 1.0f},
      {0, 65536.0f / 65535.0f - 1.0f},
      {-1, 65534.0f / 65535.0f - 1.0f},
      {16384, 98304.0f / 65535.0f - 1.0f},
  };
  // Exact float equality holds because each expected value uses the same single-precision formula;
  // for example 0 gives 65536/65535 - 1, about 0.0000153.
  for (const Case& c : cases) EXPECT_EQ(ScaleJoystickAxis(c.raw), c.expected) << c.raw;
  // Resting near the middle still reads as a (small) deflection.
  EXPECT_GT(ScaleJoystickAxis(0), 0.0f);
  EXPECT_LT(ScaleJoystickAxis(-1), 0.0f);
  // Truncated, only the very ends give -1 or +1.
  EXPECT_EQ(static_cast<int>(ScaleJoystickAxis(-32767)), 0);
  EXPECT_EQ(static_cast<int>(ScaleJoystickAxis(32766)), 0);
}

TEST(SdlJoystickAxis, ControllerDpadWinsAndStickHasADeadZone) {
  struct Case {
    bool negative;
    bool positive;
    Sint16 stick;
    float expected;
  };
  // Reading the cases: the d-pad sets -1 or +1 whatever the stick says, and both directions
  // together cancel and hand over to the stick. The stick reads 0 up to ±8000 and from 8001 on is
  // scaled with no offset.
  const Case cases[] = {
      {false, false, 0, 0.0f},
      {false, false, 8000, 0.0f},
      {false, false, -8000, 0.0f},
      {false, false, 8001, ScaleJoystickAxis(8001)},
      {false, false, -32768, -1.0f},
      {true, false, 0, -1.0f},
      {false, true, 0, 1.0f},
      {true, false, 32767, -1.0f},
      {false, true, -20000, 1.0f},
      {true, true, 0, 0.0f},
      {true, true, 20000, ScaleJoystickAxis(20000)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ControllerAxis(c.negative, c.positive, c.stick), c.expected)
        << c.negative << " " << c.positive << " " << c.stick;
  }
}

// A platform on the dummy video and audio drivers with one virtual device.
class SdlVirtualJoystickTest : public ::testing::Test {
 protected:
  // Hints must be set before the platform is made, since it starts SDL with them; a GTEST_SKIP or
  // ASSERT here returns only from Attach, so callers go through Attached.
  void Attach(SDL_JoystickType type) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    platform_ = MakeSdlPlatform(testing::TempDir());
    if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is attached";
    const int index = SDL_JoystickAttachVirtual(type, 6, 15, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    // Enumerating after attaching lets the platform find the virtual device; the test opens its
    // own handle to set values.
    platform_->EnumerateJoysticks();
    device_ = SDL_JoystickOpen(index);
    ASSERT_NE(device_, nullptr) << SDL_GetError();
    // index_ is set only after both asserts pass, and device_ stays null on a skip or a failure,
    // which is what Attached checks.
    index_ = index;
  }
  // Attaches one device; false when the test cannot go on (skipped or failed).
  bool Attached(SDL_JoystickType type) {
    Attach(type);
    return device_ != nullptr;
  }
  void TearDown() override {
    if (device_ != nullptr) SDL_JoystickClose(device_);
    platform_.reset();
    SDL_ClearHints();
  }
  void Set(Sint16 x, Sint16 y, std::initializer_list<int> held) {
    SDL_JoystickSetVirtualAxis(device_, 0, x);
    SDL_JoystickSetVirtualAxis(device_, 1, y);
    // Releases all 15 buttons first, so buttons held in one case do not carry into the next.
    for (int b = 0; b < 15; ++b) SDL_JoystickSetVirtualButton(device_, b, SDL_RELEASED);
    for (int b : held) SDL_JoystickSetVirtualButton(device_, b, SDL_PRESSED);
  }

  std::unique_ptr<Platform> platform_;
  SDL_Joystick* device_ = nullptr;
  int index_ = -1;
};

TEST_F(SdlVirtualJoystickTest, PlainJoystickReadsScaledAxesAndButtonBits) {
  if (!Attached(SDL_JOYSTICK_TYPE_FLIGHT_STICK)) return;
  struct Case {
    Sint16 x;
    Sint16 y;
    std::initializer_list<int> held;
    float expectedX;
    float expectedY;
    std::uint32_t expectedButtons;
  };
  // Button b sets bit 1 << b, so buttons 1 and 2 give 0x6. Plain joystick axes have no dead zone:
  // raw 0 and -1 read as their small scaled values.
  const Case cases[] = {
      {-32768, 32767, {0}, -1.0f, 1.0f, 0x1},
      {0, -1, {1, 2}, ScaleJoystickAxis(0), ScaleJoystickAxis(-1), 0x6},
      {12345, -12345, {}, ScaleJoystickAxis(12345), ScaleJoystickAxis(-12345), 0},
      {100, 100, {14}, ScaleJoystickAxis(100), ScaleJoystickAxis(100), 1u << 14},
  };
  for (const Case& c : cases) {
    Set(c.x, c.y, c.held);
    JoystickReading reading;
    ASSERT_TRUE(platform_->ReadJoystick(reading));
    EXPECT_EQ(reading.x, c.expectedX) << c.x;
    EXPECT_EQ(reading.y, c.expectedY) << c.y;
    EXPECT_EQ(reading.buttons, c.expectedButtons) << c.x;
  }
}

TEST_F(SdlVirtualJoystickTest, ControllerReadsDpadStickAndFaceButtons) {
  if (!Attached(SDL_JOYSTICK_TYPE_GAMECONTROLLER)) return;
  ASSERT_TRUE(SDL_IsGameController(index_));
  // The virtual controller's buttons follow SDL's controller numbering.
  const int dpadUp = SDL_CONTROLLER_BUTTON_DPAD_UP;
  const int dpadLeft = SDL_CONTROLLER_BUTTON_DPAD_LEFT;
  struct Case {
    Sint16 x;
    Sint16 y;
    std::initializer_list<int> held;
    float expectedX;
    float expectedY;
    std::uint32_t expectedButtons;
  };
  // Face buttons A, B and X become bits 0, 1 and 2. The d-pad overrides a full stick (x 32767
  // reads -1) and sets no button bits; -9000 is past the dead zone, so it is scaled.
  const Case cases[] = {
      {0, 0, {}, 0.0f, 0.0f, 0},
      {-1, 5000, {SDL_CONTROLLER_BUTTON_A}, 0.0f, 0.0f, 0x1},
      {32767, -32768, {SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X}, 1.0f, -1.0f, 0x6},
      {32767, 0, {dpadLeft, dpadUp}, -1.0f, -1.0f, 0},
      {-9000, 0, {}, ScaleJoystickAxis(-9000), 0.0f, 0},
  };
  for (const Case& c : cases) {
    Set(c.x, c.y, c.held);
    JoystickReading reading;
    ASSERT_TRUE(platform_->ReadJoystick(reading));
    EXPECT_EQ(reading.x, c.expectedX) << c.x;
    EXPECT_EQ(reading.y, c.expectedY) << c.y;
    EXPECT_EQ(reading.buttons, c.expectedButtons) << c.x;
  }
}

TEST_F(SdlVirtualJoystickTest, ReadFailsOnceTheDeviceIsGoneAndKeepsTheLastValues) {
  if (!Attached(SDL_JOYSTICK_TYPE_FLIGHT_STICK)) return;
  Set(-32768, 32767, {2});
  JoystickReading reading;
  ASSERT_TRUE(platform_->ReadJoystick(reading));
  // Detaching removes the device while the platform still holds it, so the next read must fail.
  ASSERT_EQ(SDL_JoystickDetachVirtual(index_), 0) << SDL_GetError();
  EXPECT_FALSE(platform_->ReadJoystick(reading));
  // A failed read leaves the reading untouched: the values from the last good read remain.
  EXPECT_EQ(reading.x, -1.0f);
  EXPECT_EQ(reading.y, 1.0f);
  EXPECT_EQ(reading.buttons, 0x4u);
}

TEST(SdlNoJoystick, ReadFailsWithNothingAttached) {
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  {
    // The block ends the platform before the hints are cleared below.
    std::unique_ptr<Platform> platform = MakeSdlPlatform(testing::TempDir());
    if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is attached";
    JoystickReading reading;
    EXPECT_FALSE(platform->ReadJoystick(reading));
    // Enumerating with no device attached must not make a later read succeed.
    platform->EnumerateJoysticks();
    EXPECT_FALSE(platform->ReadJoystick(reading));
  }
  SDL_ClearHints();
}

}  // namespace
}  // namespace zo
