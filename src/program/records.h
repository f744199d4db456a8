#pragma once
// The plain records of play, each kept in its list.
#include <cstdint>

namespace zo {

// One member of the formation. intInvaderX/Y are reals despite the name.
struct Invader {
  float intInvaderX = 0.0f;
  float intInvaderY = 0.0f;
  std::int32_t frame = 0;    // animation frame, 0 or 1
  std::int32_t invtype = 0;  // row it was created in, 1 (top) to 5
  std::int32_t dframe = 0;   // 0 alive, 1 dying
  float dalpha = 0.0f;       // alpha of a dying invader
};

// One falling invader bomb.
struct InvaderShot {
  float ShotX = 0.0f;
  float ShotY = 0.0f;
  float ShotSpeed = 0.0f;  // always 0: every shot falls 2 pixels a frame
};

// One 2 x 2 bunker block.
struct Shield {
  float ShieldX = 0.0f;
  float ShieldY = 0.0f;
};

}  // namespace zo
