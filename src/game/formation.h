#pragma once
// The formation of invaders: the frame's displacement, the pass over every
// invader (animation, firing, bunker erosion, the player-shot test, the
// dying fade, movement, drawing, landing), the march tick, and the effects
// of a kill.
#include <cstdint>

namespace zo {

struct Program;
struct Invader;

// Points of an invader by the row it was created in: 30, 20 or 10.
std::int32_t InvaderPoints(std::int32_t invtype);
// formationDx from direction and speed, and one more frame toward the tick.
// The caller runs it only while deathTimer is 0.
void FormationStep(Program& program);
// Every frame, over the invaders in list order.
void InvaderPass(Program& program);
// Sound, direction and step-down. The caller runs it only while deathTimer
// is 0 and invaders remain.
void MarchTick(Program& program);
// The player's shot has hit this living invader.
void KillInvader(Program& program, Invader& invader);

}  // namespace zo
