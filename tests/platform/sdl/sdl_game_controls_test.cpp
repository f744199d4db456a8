// The whole game over the SDL platform, played with SDL's virtual joystick
// and virtual gamepad: menu movement by the y axis, the base by the x axis
// with no dead zone (a plain joystick) or past the stick's dead zone (a
// gamepad), selection and fire by buttons 0 to 2 in their order, and a
// button held through the game-over text.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>

#include "sdl_program_run.h"

namespace zo {
namespace {

// What a test looks at after each present.
struct Seen {
  ScreenId screen = ScreenId::Title;
  int menuSelection = 0;
  int lastJoyY = 0;
  float baseX = 0.0f;
  int shotsFired = 0;
  bool shotActive = false;
};

constexpr Sint16 kFull = 32767;
constexpr Sint16 kFullNegative = -32768;

class SdlGameControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("zo-controls-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    platform_ = test::MakeSdlTestPlatform(folder_, "dummy");
    if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is attached";
  }
  void TearDown() override {
    if (device_ != nullptr) SDL_JoystickClose(device_);
    platform_.reset();
    SDL_ClearHints();
    std::filesystem::remove_all(folder_);
  }

  // Attaches the virtual device before start-up, which opens the first one.
  bool Attach(SDL_JoystickType type) {
    const int index = SDL_JoystickAttachVirtual(type, 6, 15, 0);
    EXPECT_GE(index, 0) << SDL_GetError();
    if (index < 0) return false;
    device_ = SDL_JoystickOpen(index);
    EXPECT_NE(device_, nullptr) << SDL_GetError();
    return device_ != nullptr;
  }

  void Axis(int axis, Sint16 value) { SDL_JoystickSetVirtualAxis(device_, axis, value); }
  void Buttons(std::initializer_list<int> held) {
    for (int b = 0; b < 15; ++b) SDL_JoystickSetVirtualButton(device_, b, SDL_RELEASED);
    for (int b : held) SDL_JoystickSetVirtualButton(device_, b, SDL_PRESSED);
  }

  // Runs the program, calling `act` after each present, until `act` returns
  // false or `limit` presents; keeps what was seen at every present.
  void Run(const std::function<bool(Program&, long long)>& act, long long limit) {
    const int status = test::RunSdlProgram(
        *platform_,
        [&](Program& p, long long present) {
          seen_[present] = Seen{p.current,        p.menu.menuSelection,     p.menu.lastJoyY,
                                p.game.baseX,     p.game.shotsFired,   p.game.playerShotActive};
          return act(p, present);
        },
        limit);
    EXPECT_EQ(status, -1) << "the run did not end where the test meant it to";
  }

  std::filesystem::path folder_;
  std::unique_ptr<test::SdlTestPlatform> platform_;
  SDL_Joystick* device_ = nullptr;
  std::map<long long, Seen> seen_;
};

TEST_F(SdlGameControlsTest, JoystickYMovesTheMenuOncePerEndPosition) {
  if (!Attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK)) return;
  // Title frames read their input right after their present, so a change
  // made after present n shows at present n + 1.
  Run(
      [&](Program&, long long n) {
        if (n == 2) Axis(1, kFull);          // held down: one step
        if (n == 8) Axis(1, -1);             // resting just below the centre
        if (n == 10) Axis(1, kFull);         // down again: another step
        if (n == 11) Axis(1, kFullNegative); // straight to up: one step back
        if (n == 14) Axis(1, 0);             // resting just above the centre
        if (n == 16) Axis(1, kFullNegative);
        return n < 18;
      },
      100);
  const int expected[][2] = {{2, 1}, {3, 2}, {8, 2}, {10, 2}, {11, 3}, {12, 2}, {14, 2}, {16, 2}, {17, 1}, {18, 1}};
  for (const auto& [present, selection] : expected) {
    EXPECT_EQ(seen_[present].menuSelection, selection) << "present " << present;
  }
  EXPECT_EQ(seen_[9].lastJoyY, 0);
  EXPECT_EQ(seen_[13].lastJoyY, -1);
}

TEST_F(SdlGameControlsTest, ButtonsSelectAndFireInOrderAndTheXAxisHasNoDeadZone) {
  if (!Attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK)) return;
  long long gameStart = 0, firstEnd = 0, pairAt = 0, pairEnd = 0;
  Run(
      [&](Program& p, long long n) {
        if (n == 2) Buttons({0, 1});  // button 0 selects; button 1's press waits
        if (p.current != ScreenId::Game) return true;
        const bool active = p.game.playerShotActive;
        if (gameStart == 0) {
          gameStart = n;
          Axis(0, -1);  // a centre resting slightly below 0
          Buttons({});
        }
        if (n == gameStart + 5) Axis(0, kFull);
        if (n == gameStart + 10) Axis(0, -1);
        if (firstEnd == 0 && !active) {
          firstEnd = n;
          Buttons({2});
        }
        if (firstEnd != 0 && n == firstEnd + 1) Buttons({});
        if (pairAt == 0 && firstEnd != 0 && n > firstEnd + 1 && !active) {
          pairAt = n;
          Buttons({0, 1});  // both at once: 0 fires; 1's press is used up in flight
        }
        if (pairEnd == 0 && pairAt != 0 && n > pairAt + 1 && !active) pairEnd = n;
        return pairEnd == 0 || n < pairEnd + 5;
      },
      2000);
  ASSERT_NE(gameStart, 0);
  ASSERT_NE(pairEnd, 0);
  // The game's first frame fires with the press of button 1 that the title left.
  EXPECT_EQ(seen_[gameStart].shotsFired, 1);
  EXPECT_TRUE(seen_[gameStart].shotActive);
  // A resting axis at raw 0 reads just above 0 and moved the base right in
  // that first frame; one just below 0 drifts it left, 1 pixel a frame.
  EXPECT_EQ(seen_[gameStart].baseX, 41.0f);
  EXPECT_EQ(seen_[gameStart + 5].baseX, 36.0f);
  EXPECT_EQ(seen_[gameStart + 10].baseX, 41.0f);
  EXPECT_EQ(seen_[gameStart + 11].baseX, 40.0f);
  EXPECT_EQ(seen_[firstEnd + 1].shotsFired, 2);  // button 2
  EXPECT_EQ(seen_[pairAt + 1].shotsFired, 3);    // buttons 0 and 1 together: one shot
  EXPECT_EQ(seen_[pairEnd + 5].shotsFired, 3);   // and nothing kept for later
}

TEST_F(SdlGameControlsTest, AButtonHeldThroughTheGameOverTextIsOnePressAtTheTitle) {
  if (!Attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK)) return;
  long long gameOver = 0, secondGame = 0;
  int titleFrames = 0;
  Run(
      [&](Program& p, long long n) {
        if (n == 2) test::PushKey(SDL_SCANCODE_SPACE);
        if (n == 10) test::PushKey(SDL_SCANCODE_ESCAPE);
        if (p.current == ScreenId::GameOver && gameOver == 0) {
          gameOver = n;
          Buttons({0});  // pressed while nothing reads the joystick, and held
        }
        if (gameOver != 0 && p.current == ScreenId::Title) ++titleFrames;
        if (gameOver != 0 && p.current == ScreenId::Game && secondGame == 0) secondGame = n;
        return secondGame == 0 || n < secondGame + 60;
      },
      2000);
  ASSERT_NE(gameOver, 0);
  ASSERT_NE(secondGame, 0) << "the held button did not select at the title";
  EXPECT_EQ(titleFrames, 1);
  // The held button was one press, taken by the title: the new game fires nothing.
  EXPECT_EQ(seen_[secondGame + 59].shotsFired, 0);
}

TEST_F(SdlGameControlsTest, GamepadDpadStickPastItsDeadZoneAndFaceButtons) {
  if (!Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER)) return;
  ASSERT_TRUE(SDL_IsGameController(0));
  const int down = SDL_CONTROLLER_BUTTON_DPAD_DOWN, up = SDL_CONTROLLER_BUTTON_DPAD_UP;
  const int left = SDL_CONTROLLER_BUTTON_DPAD_LEFT;
  const int stickX = SDL_CONTROLLER_AXIS_LEFTX, stickY = SDL_CONTROLLER_AXIS_LEFTY;
  long long gameStart = 0, fireB = 0, fireX = 0;
  Run(
      [&](Program& p, long long n) {
        if (n == 2) Buttons({down});
        if (n == 5) Buttons({});
        if (n == 6) Buttons({up});
        if (n == 7) Buttons({});
        if (n == 8) Axis(stickY, 5000);   // inside the dead zone
        if (n == 10) Axis(stickY, kFull); // all the way down
        if (n == 12) Axis(stickY, 0);
        if (n == 13) Axis(stickY, kFullNegative);
        if (n == 14) Axis(stickY, 0);
        if (n == 15) Buttons({SDL_CONTROLLER_BUTTON_A});
        if (p.current != ScreenId::Game) return true;
        if (gameStart == 0) {
          gameStart = n;
          Buttons({});
          Axis(stickX, 5000);
        }
        if (n == gameStart + 5) Axis(stickX, 20000);
        if (n == gameStart + 10) {
          Axis(stickX, 0);
          Buttons({left});
        }
        if (n == gameStart + 13) Buttons({SDL_CONTROLLER_BUTTON_B});
        if (n == gameStart + 14) Buttons({});
        if (fireB == 0 && n > gameStart + 14 && !p.game.playerShotActive) {
          fireB = n;
          Buttons({SDL_CONTROLLER_BUTTON_X});
        }
        if (fireX == 0 && fireB != 0 && n > fireB) fireX = n;
        return fireX == 0 || n < fireX + 1;
      },
      1000);
  const int selections[][2] = {{2, 1}, {3, 2}, {5, 2}, {7, 1}, {10, 1}, {11, 2}, {13, 2}, {14, 1}};
  for (const auto& [present, selection] : selections) {
    EXPECT_EQ(seen_[present].menuSelection, selection) << "present " << present;
  }
  ASSERT_NE(gameStart, 0) << "button A did not start a game";
  ASSERT_NE(fireX, 0);
  // At rest and inside the dead zone the base stays; past it, it moves.
  EXPECT_EQ(seen_[gameStart].baseX, 40.0f);
  EXPECT_EQ(seen_[gameStart + 5].baseX, 40.0f);
  EXPECT_EQ(seen_[gameStart + 10].baseX, 45.0f);
  EXPECT_EQ(seen_[gameStart + 13].baseX, 42.0f);
  EXPECT_EQ(seen_[gameStart + 14].shotsFired, 1);  // B
  EXPECT_EQ(seen_[fireX].shotsFired, 2);           // X
}

}  // namespace
}  // namespace zo
