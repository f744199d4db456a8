#pragma once
// The mystery ship: its points read-out, its flight across the top with its
// looping sound, the hit by the player's shot, and silencing it when the
// game ends.

namespace zo {

struct Program;

// The fading points of the last hit; the caller runs it while ufoScoreTimer > 0.
void DrawUfoScore(Program& program);
// Every frame: advance, appear, draw, leave, or be hit.
void MysteryShipStep(Program& program);
// When the game ends: a ship still flying falls silent.
void SilenceMysteryShip(Program& program);

}  // namespace zo
