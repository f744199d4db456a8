#pragma once
// The game's ten sounds, each synthesised at its file's rate and exact length.
#include "synth.h"

namespace zo::gen {

Samples MarchNote(int note);  // note 1..4, 8-bit at 11025 Hz
Samples PlayerShot();         // 44100 Hz
Samples InvaderHit();         // 44100 Hz
Samples ShipHit();            // 44100 Hz
Samples Boom();               // 12000 Hz
Samples ExtraLife();          // 44100 Hz
Samples ShipWarble();         // 44100 Hz, loops

}  // namespace zo::gen
