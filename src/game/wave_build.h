#pragma once
// A new wave: fifty invaders entering by wave number, whole bunkers, no
// falling shots, and the formation's speed and march reset.

namespace zo {

struct Program;

void BuildWave(Program& program);

}  // namespace zo
