// What recording adds to a frame: the recorder's work for one present, the
// message intakes and joystick reads of a busy frame, a key change now and
// then and a moving stick, with the lines written to a real file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "figures.h"
#include "platform/keys.h"
#include "recording/recorder.h"

namespace zo::bench {

namespace {

// A play frame takes in messages about a dozen times and reads the joystick
// up to eight times (fire, then the three buttons and both axes).
constexpr int kIntakesPerFrame = 12;
constexpr int kReadsPerFrame = 8;

void RecordingFrame(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / ("zo-bench-recording-" + std::to_string(::getpid()));
  {
    Recorder recorder(path.string());
    recorder.Header(std::string("16\r\n1.00000000\r\n1\r\n1\r\n1\r\n4\r\n"), std::string("1000\r\n"));
    const std::vector<InputEvent> none;
    const std::vector<InputEvent> key = {{EventType::KeyDown, kKeySpace, false}};
    JoystickReading reading;
    long long frame = 0;
    for (auto _ : state) {
      ++frame;
      recorder.Presented();
      for (int i = 0; i < kIntakesPerFrame; ++i) recorder.Intake(i == 0 && frame % 20 == 0 ? key : none, 0);
      if (frame % 30 == 0) reading.x = static_cast<float>(frame % 200) / 200.0f;
      for (int i = 0; i < kReadsPerFrame; ++i) recorder.Read(true, reading);
    }
    recorder.Finish();
  }
  std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(RecordingFrame)
    ->Name(kRecordingFrame)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(MinSeconds(0.1))
    ->Repetitions(Repetitions(15))
    ->ComputeStatistics("min", Least)
    ->DisplayAggregatesOnly(true);

}  // namespace zo::bench
