#pragma once
// Invader bombs: the fire test of a living invader, the pass that moves,
// draws and tests every falling shot, and the base-hit suppression state.

namespace zo {

struct Program;
struct Invader;

// One random draw; on a 1 a new shot starts below the invader. The caller
// makes it for each living invader while deathTimer is 0.
void InvaderFireTest(Program& program, const Invader& invader);
// Every shot falls 2 pixels, ends at y 220, is drawn, and low enough is
// tested against the base and the bunker blocks. The caller runs it only
// while baseHitState is 0.
void InvaderShotPass(Program& program);
// After the present: a 2 becomes 0, then a 1 becomes 2.
void StepBaseHitState(Program& program);

}  // namespace zo
