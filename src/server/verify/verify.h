#pragma once
// A verdict on one recording, by replaying it with the runner of its display
// variant in the sandbox. Nothing the player claims is read.
#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>

#include "server/sandbox/sandbox.h"
#include "server/store/store.h"

namespace zo::scores {

// A game whose state matches an earlier one's from here on is a copy:
// thirty seconds at the game's 60 presents a second.
inline constexpr long long kCopyFromPresent = 30 * 60;
inline constexpr long long kDefaultPresentCap = 2LL * 60 * 60 * 60;  // two hours at 60 presents a second

struct Runner {
  std::string path;     // empty: this variant cannot be replayed here
  std::string version;  // what `--version` said
};

struct Verifier {
  Runner runners[2];  // by fixedScaleDisplay: [0] scaled, [1] fixed
  Sandbox sandbox;
  long long presentCap = kDefaultPresentCap;
  std::string tempRoot = "/tmp";
};

// A fault of the machine or the server, not of the recording: the sandbox
// cannot run, its host froze or died, the replay was killed from outside or
// starved of the processor, the temporary folder cannot take the recording.
// The run is not judged: it goes back to the queue, to be tried later.
// what() says why, for the log (it may name the server's folders).
struct ReplayFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A replay's processor time follows its length: a floor for the start, and
// its presents at a rate far below the runner's own (doc/operators.md has
// both), within the server's most; its wall time twice that, within the
// most too.
SandboxLimits ReplayLimits(const SandboxLimits& most, long long presents);

// The runner's version from its `--version` line ("zenthopulas-sim 1.0.0").
std::string RunnerVersion(const std::string& versionOutput);

// The runner's own words, as players may read them: the first line,
// printable, short, with each absolute path cut to its last part.
std::string PlayerLine(const std::string& text);

// Replays and judges. `detail` gets what the log should say about it (the
// runner's own words on a refusal, the replay's cost). Empty when `cancel`
// was set meanwhile. Throws ReplayFault on a fault of the machine or server.
std::optional<Verdict> VerifyRecording(const Verifier& verifier, const std::string& recording, std::string& detail,
                                       const std::atomic<bool>* cancel = nullptr);

}  // namespace zo::scores
