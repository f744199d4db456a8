// Frame pacing on the virtual clock: 16, 17, 17 and late frames not made up;
// the vertical blank used only while presents really wait for it.
#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "program/pacing.h"
#include "program/program.h"

namespace zo {
namespace {

TEST(Pacing, ThreeFramesTakeFiftyMillisecondsAndLateFramesAreNotMadeUp) {
  HeadlessPlatform platform(".");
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

// A full-screen display whose vsynced presents wait a 60 Hz period for as
// many presents as `waitingPresents` allows, then come back after 1 ms.
class VsyncPlatform : public HeadlessPlatform {
 public:
  explicit VsyncPlatform(int waitingPresents) : HeadlessPlatform("."), waitingPresents_(waitingPresents) {}
  bool HasVerticalBlank() const override { return true; }
  void Show(const Picture& picture, bool waitForVerticalBlank) override {
    HeadlessPlatform::Show(picture, waitForVerticalBlank);
    if (!waitForVerticalBlank) return;
    Sleep(waitingPresents_ > 0 ? 17 : 1);
    if (waitingPresents_ > 0) --waitingPresents_;
  }

 private:
  int waitingPresents_;
};

TEST(Pacing, VsyncThatStopsWaitingHandsBackToSoftwareTiming) {
  struct Case {
    int waitingPresents;
    bool softwareAtStart;            // the probe's verdict
    std::vector<std::uint64_t> ms;  // frame ends, from the end of the probe
  };
  const Case cases[] = {
      // A real vertical blank: frames a period apart, the probe's three
      // presents included.
      {1000, false, {17, 34, 51, 68, 85, 102, 119, 136, 153}},
      // It stops waiting after the probe: three frames 1 ms apart, then 16,
      // 17, 17 from the third.
      {3, false, {1, 2, 3, 19, 36, 53, 69, 86, 103}},
      // It never waits: the probe finds nothing in its second of presents,
      // and the frames are paced from its end.
      {0, true, {0, 17, 34, 50, 67, 84, 100, 117, 134}},
  };
  for (const Case& c : cases) {
    VsyncPlatform platform(c.waitingPresents);
    Program program(platform);
    program.screen.SDepth = 16;
    StartPacing(program);
    EXPECT_EQ(program.pacing.softwareTiming, c.softwareAtStart) << c.waitingPresents;
    const std::uint64_t start = platform.Ticks();
    std::vector<std::uint64_t> ms;
    for (std::size_t i = 0; i < c.ms.size(); ++i) {
      PresentFrame(program);
      ms.push_back(platform.Ticks() - start);
    }
    EXPECT_EQ(ms, c.ms) << c.waitingPresents;
  }
}

}  // namespace
}  // namespace zo
