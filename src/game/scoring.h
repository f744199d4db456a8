#pragma once
// Score, extra lives and the death or game-end sequence.
#include <cstdint>

namespace zo {

struct Program;
struct Scores;

// Adds points to the score; a sum past the 32-bit maximum stops at it.
void AddScore(Scores& scores, std::int32_t points);
// Made once after every scoring event: a score at or past nextBonusScore
// gives one life and doubles the threshold.
void ExtraLifeCheck(Program& program);
// Escape during play: the game ends after the sequence, lives or not.
void StartGameEnd(Program& program);
// Before the base is drawn while deathTimer > 0: the base's fading alpha.
void DeathFade(Program& program);
// After the present: a landed formation starts the game-end sequence.
void LandingStep(Program& program);
// After the present: deathTimer counts on; true when the phase ends.
bool DeathStep(Program& program);

}  // namespace zo
