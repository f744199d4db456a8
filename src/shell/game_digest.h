#pragma once
// A game's identity: a digest of the state its play goes on from (the base,
// the shots, the invaders, the bunkers, the mystery ship, score, lives and
// wave, the generator, and the settings play reads), taken at fixed points
// of the game's own clock. Two games with the same digest the same number of
// presents after their start are the same game up to there. Nothing drawn
// only (backdrop, colours, display size, alpha) goes in.
#include <cstdint>
#include <string>

namespace zo {

struct Program;

// The state's digest (reads only).
std::uint64_t GameStateDigest(const Program& program);

// A digest as 16 lower-case hexadecimal digits.
std::string DigestText(std::uint64_t digest);

// Presents of play between two checkpoints: ten seconds at the game's present rate.
long long CheckpointInterval(const Program& program);

}  // namespace zo
