#pragma once
// Bunker damage: the pass that tests the player's shot against every block
// and draws the blocks, and the erosion of blocks by a low invader.

namespace zo {

struct Program;
struct Invader;
struct Image;

// Every frame: red in colour mode, then each block tested against a low
// player shot and drawn.
void BunkerPass(Program& program);
// Removes every block that the invader, drawn with the given image and its
// current frame, touches. The caller makes it for a living invader below
// y 170.
void ErodeBunkers(Program& program, const Invader& invader, const Image& image);

}  // namespace zo
