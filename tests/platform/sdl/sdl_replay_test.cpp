// A run over the SDL platform with SDL's virtual joystick or virtual game
// controller and key messages, recorded through the game's platform, replays
// over the headless platform to the same trace.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "support/scripted_platform.h"
#include "recording/recording.h"
#include "sdl_program_run.h"
#include "shell/run_program.h"
#include "shell/session_platform.h"
#include "shell/trace.h"
#include "support/sim_run.h"

namespace zo {
namespace {

// The trace lines of a run with everything but ms.
using Lines = std::vector<std::string>;

// Cuts from the "ms" key through the comma after its value, so the SDL run's clock and the
// headless replay's clock may differ while every other field must match; for example
// {"n":1,"ms":16,"x":2} becomes {"n":1,"x":2}.
std::string WithoutMs(const std::string& line) {
  const auto at = line.find("\"ms\":");
  return line.substr(0, at) + line.substr(line.find(',', at) + 1);
}

// Each instance is parameterised by the SDL joystick type and works in its own folder, named by
// that type's integer value, so the two instances never share files.
class SdlReplayTest : public ::testing::TestWithParam<SDL_JoystickType> {
 protected:
  void SetUp() override {
    folder_ = test::FreshFolder(std::string("sdl-replay-") + std::to_string(static_cast<int>(GetParam())));
    // The best score of 5 seeded here must come back unchanged in the recording's header, which is
    // checked after the run.
    test::WriteFile(folder_ / "zo.dat", "5\r\n");
    platform_ = test::MakeSdlTestPlatform(folder_ / "data", "dummy");
    std::filesystem::copy_file(folder_ / "zo.dat", folder_ / "data" / "zo.dat");
    // The check runs before the virtual device is attached, so the virtual device is the only
    // joystick the run can see.
    if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is attached";
    // Six axes, fifteen buttons and no hats; Buttons walks exactly these fifteen buttons.
    const int index = SDL_JoystickAttachVirtual(GetParam(), 6, 15, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    device_ = SDL_JoystickOpen(index);
    ASSERT_NE(device_, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    // The device is closed while the platform it was opened under still exists; the folder is
    // removed last, after everything using it is gone.
    if (device_ != nullptr) SDL_JoystickClose(device_);
    platform_.reset();
    SDL_ClearHints();
    std::filesystem::remove_all(folder_);
  }

  // Releases all fifteen buttons before pressing the listed ones, so each call sets the whole
  // button state and Buttons({}) releases everything.
  void Buttons(std::initializer_list<int> held) {
    for (int b = 0; b < 15; ++b) SDL_JoystickSetVirtualButton(device_, b, SDL_RELEASED);
    for (int b : held) SDL_JoystickSetVirtualButton(device_, b, SDL_PRESSED);
  }

  std::filesystem::path folder_;
  std::unique_ptr<test::SdlTestPlatform> platform_;
  SDL_Joystick* device_ = nullptr;
};

TEST_P(SdlReplayTest, ARecordedRunWithStickAndButtonsReplaysToTheSameTrace) {
  // A game controller goes through SDL's controller mapping (button A, left stick X), while a
  // flight stick is driven by raw button 0 and axis 0.
  const bool controller = GetParam() == SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  const int fire = controller ? SDL_CONTROLLER_BUTTON_A : 0;
  const int stickX = controller ? SDL_CONTROLLER_AXIS_LEFTX : 0;
  const std::string recordPath = (folder_ / "rec.txt").string();
  Lines real;
  {
    SessionPlatform platform(*platform_);
    Recorder recorder(recordPath);
    platform.recorder = &recorder;
    auto program = std::make_unique<Program>(platform);
    long long n = 0;
    program->afterPresent = [&](Program& p) {
      // The header is written at the first present, once the start settings and best score have
      // been read.
      if (++n == 1) recorder.Header(p.files.startSettings, p.files.startHiScore);
      platform.Presented();
      // Taking the sound starts and stops empties them, so each trace line holds only the sounds
      // since the previous present.
      WriteTraceLine(real.emplace_back(), p, n, platform.Ticks(), p.sound.TakeStarts(), p.sound.TakeStops());
      // Changes between presents, some within a frame's queries.
      if (n == 3) SDL_JoystickSetVirtualAxis(device_, controller ? SDL_CONTROLLER_AXIS_LEFTY : 1, 32767);
      if (n == 6) SDL_JoystickSetVirtualAxis(device_, controller ? SDL_CONTROLLER_AXIS_LEFTY : 1, 0);
      if (n == 8) test::PushKey(SDL_SCANCODE_UP);
      if (n == 10) Buttons({fire});
      if (n == 12) Buttons({});
      if (n == 20) SDL_JoystickSetVirtualAxis(device_, stickX, 30000);
      if (n == 60) SDL_JoystickSetVirtualAxis(device_, stickX, -20000);
      // Fire and button 2 are pressed at every 40th present and released at the next one, so
      // presses keep landing throughout the 900 presents.
      if (n % 40 == 0) Buttons({fire, 2});
      if (n % 40 == 1) Buttons({});
      if (n == 300) test::PushKey(SDL_SCANCODE_ESCAPE);
      // Ending at present 900 makes RunProgram return -1 and leaves exactly 900 trace lines.
      if (n == 900) throw ProgramEnd{-1};
    };
    EXPECT_EQ(RunProgram(*program), -1);
    recorder.Finish();
  }
  ASSERT_EQ(real.size(), 900u);

  std::string error;
  const auto recording = ParseRecording(test::ReadFile(recordPath), error);
  ASSERT_TRUE(recording) << error;
  EXPECT_EQ(recording->lastPresent, 900);
  EXPECT_EQ(recording->hiScore, std::string("5\r\n"));
  const auto replayFolder = folder_ / "replay";
  std::filesystem::create_directories(replayFolder);
  // The replay starts from the best-score text stored in the recording, not from the one seeded in
  // SetUp.
  test::WriteFile(replayFolder / "zo.dat", *recording->hiScore);
  ScriptedPlatform headless(replayFolder.string(), recording->script);
  Program program(headless);
  Lines replayed;
  program.afterPresent = [&](Program& p) {
    const long long n = headless.Presents();
    // Stopping just past the recording's last present gives the replay the same 900 lines as the
    // live run.
    if (n > recording->lastPresent) throw ProgramEnd{-1};
    WriteTraceLine(replayed.emplace_back(), p, n, headless.Ticks(), p.sound.TakeStarts(), p.sound.TakeStops());
  };
  EXPECT_EQ(RunProgram(program), -1);
  ASSERT_EQ(replayed.size(), real.size());
  bool moved = false, fired = false, played = false;
  for (std::size_t i = 0; i < real.size(); ++i) {
    ASSERT_EQ(WithoutMs(real[i]), WithoutMs(replayed[i])) << "present " << i + 1;
    // These flags make sure the run really reached the game, moved the base away from x 40 and
    // fired, so two identical but idle traces cannot pass.
    played = played || test::Field(real[i], "screen") == "\"game\"";
    moved = moved || (played && test::Field(real[i], "baseX") != "40");
    fired = fired || (played && test::Field(real[i], "shotsFired") != "0");
  }
  EXPECT_TRUE(played && moved && fired) << "the run did not play as meant";
}

// The same scripted run is replayed once through a flight stick and once through a game
// controller.
INSTANTIATE_TEST_SUITE_P(Devices, SdlReplayTest,
                         ::testing::Values(SDL_JOYSTICK_TYPE_FLIGHT_STICK, SDL_JOYSTICK_TYPE_GAMECONTROLLER));

}  // namespace
}  // namespace zo
