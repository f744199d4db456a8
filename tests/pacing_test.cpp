// Frame pacing on the virtual clock: 16, 17, 17 and late frames not made up.
#include <gtest/gtest.h>

#include "platform/headless_platform.h"
#include "shell/pacing.h"
#include "shell/program.h"

namespace zo {
namespace {

TEST(Pacing, ThreeFramesTakeFiftyMillisecondsAndLateFramesAreNotMadeUp) {
  HeadlessPlatform platform(".", {});
  Program program(platform);
  StartPacing(program);
  std::vector<std::uint64_t> times;
  for (int i = 0; i < 6; ++i) {
    PresentFrame(program);
    times.push_back(platform.Ticks());
  }
  EXPECT_EQ(times, (std::vector<std::uint64_t>{16, 33, 50, 66, 83, 100}));

  platform.Sleep(100);  // a frame that took 100 ms to draw
  PresentFrame(program);
  EXPECT_EQ(platform.Ticks(), 200u);  // shown at once, no sleep
  PresentFrame(program);
  EXPECT_EQ(platform.Ticks(), 217u);  // paced from the moment the late frame ended
  PresentFrame(program);
  EXPECT_EQ(platform.Ticks(), 234u);
}

}  // namespace
}  // namespace zo
