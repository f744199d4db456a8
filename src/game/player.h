#pragma once
// The player's side of play: moving the base, firing the one shot, the
// shot's flight, its test against an invader, and the drawing of the base,
// the ground line, the shot and the reserve-life icons.

namespace zo {

struct Program;
struct Invader;
struct Image;

// Left, right, fire and Escape; the caller runs it only while deathTimer is 0.
void PlayerInput(Program& program);
// The shot climbs and ends at the top; the caller runs it while a shot flies.
void MovePlayerShot(Program& program);
// Whether the shot in flight touches the invader, drawn with the given image.
bool PlayerShotHits(const Program& program, const Invader& invader, const Image& image);
// Base (at the alpha in force), ground line, shot and reserve-life icons.
void DrawPlayer(Program& program);

}  // namespace zo
