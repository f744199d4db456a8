#pragma once
// The runner's trace: one JSON object per present, the state as it stands
// when the frame is shown.
#include <string>
#include <vector>

#include "platform/channel_model.h"

namespace zo {

struct Program;

// One line (without the line end) for the present just made.
std::string TraceLine(const Program& program, long long present, std::uint64_t ms,
                      const std::vector<SoundStart>& sounds, const std::vector<int>& stops);

}  // namespace zo
