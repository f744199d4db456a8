#pragma once
// A verdict on one recording, by replaying it with the runner of its display
// variant in the sandbox. Nothing the player claims is read.
#include <atomic>
#include <optional>
#include <string>

#include "server/sandbox.h"
#include "server/store.h"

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

// The runner's version from its `--version` line ("zenthopulas-sim 1.0.0").
std::string RunnerVersion(const std::string& versionOutput);

// Replays and judges. `detail` gets what the log should say about it (the
// runner's own words on a refusal, the replay's cost). Empty when `cancel`
// was set meanwhile. Throws std::exception on a fault of the machine or the
// server (no folder or room for the replay, no sandbox): the run was not
// judged, and is tried again later.
std::optional<Verdict> VerifyRecording(const Verifier& verifier, const std::string& recording, std::string& detail,
                                       const std::atomic<bool>* cancel = nullptr);

}  // namespace zo::scores
