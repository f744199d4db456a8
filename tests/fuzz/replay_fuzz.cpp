// Recordings and input scripts of any kind, as --replay reads them: either
// refused with one short printable line that names the line, or set up (zo.cfg and zo.dat
// as recorded) and replayed through the whole program on the headless
// machine, tracing every present, for at most a bounded number of presents. The program ends as it can end by itself (0, or 255 after a
// file error) or at the bound.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/headless/headless_platform.h"
#include "platform/keys.h"
#include "recording/recording.h"
#include "recording/replay_files.h"
#include "shell/session.h"

namespace {

// Enough for a game to start, be played a little and end; the runs stay
// short enough for many thousands of them.
constexpr long long kPresents = 300;

// One folder for every run, made once and removed when the fuzzer exits;
// each run puts its own files there.
const std::string& Folder() {
  static zo::TemporaryFolder folder;
  if (folder.path.empty()) {
    std::string error;
    folder.path = zo::MakeTemporaryFolder(error);
    if (folder.path.empty()) std::abort();
  }
  return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto recording = zo::ParseRecording(text, error);
  if (!recording) {
    // One short line of printable text, whatever the bad line held.
    const bool printable = std::all_of(error.begin(), error.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    if (error.rfind("line ", 0) != 0 || !printable || error.size() > 300) std::abort();
    return 0;
  }
  if (!zo::PutRecordedFiles(*recording, Folder(), error)) std::abort();
  zo::SessionOptions options;
  options.replay = &*recording;
  options.frames = kPresents;
  // As the runner does: the pictures are drawn only when F10 can save them.
  options.drawing = std::any_of(recording->script.events.begin(), recording->script.events.end(),
                                [](const zo::ScriptEvent& e) { return e.key == zo::kKeyF10; });
  options.trace = [](const std::string&) {};
  zo::HeadlessPlatform machine(Folder());
  const int status = zo::RunSession(machine, options);
  if (status != 0 && status != 255) std::abort();
  return 0;
}
