#include "shell/page_bench_hook.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "game/game_loop.h"
#include "play_scene.h"
#include "platform/web/web_page.h"
#include "platform/web/web_platform.h"

namespace zo::bench {

namespace {

// As bench/run.sh: 15 repetitions of about 0.1 s each.
constexpr int kRepetitions = 15;
constexpr double kMsPerRepetition = 100.0;

// Microseconds a call of `step` takes, for each repetition: as many calls
// as fit in the repetition's time, read on the page's clock (which is
// coarse, down to 0.1 ms) every few calls.
std::vector<double> Measure(const std::function<void()>& step) {
  constexpr int kCallsBetweenReadings = 16;
  for (int i = 0; i < kCallsBetweenReadings; ++i) step();  // warm
  std::vector<double> micros;
  for (int r = 0; r < kRepetitions; ++r) {
    long long calls = 0;
    const double start = web::PageNow();
    double now = start;
    do {
      for (int i = 0; i < kCallsBetweenReadings; ++i) step();
      calls += kCallsBetweenReadings;
      now = web::PageNow();
    } while (now - start < kMsPerRepetition);
    micros.push_back((now - start) * 1000.0 / static_cast<double>(calls));
  }
  return micros;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double Least(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

}  // namespace

std::string RunPageBench() {
  const auto scene = WaveOneScene(1.0f);
  // Each frame starts from the scene's state, as bench/run.sh's do; what
  // putting it back costs is taken off.
  const double restore = Median(Measure([&] { Restore(*scene); }));
  std::vector<double> frame = Measure([&] {
    Restore(*scene);
    PlayFrame(scene->program);
  });
  for (double& micros : frame) micros -= restore;

  // The page's present: the same picture through the browser's platform.
  const Picture& picture = scene->program.canvas.picture;
  WebPlatform page("/bench");
  page.OpenDisplay(DisplayRequest{.width = picture.width, .height = picture.height, .depth = 32});
  const std::vector<double> present = Measure([&] { page.PutOnCanvas(picture); });

  char json[256];
  std::snprintf(json, sizeof json,
                "{\"frameUs\":%.2f,\"frameMinUs\":%.2f,\"presentUs\":%.2f,\"presentMinUs\":%.2f,\"repetitions\":%d}",
                Median(frame), Least(frame), Median(present), Least(present), kRepetitions);
  return json;
}

}  // namespace zo::bench
