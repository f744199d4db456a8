#pragma once
// RIFF WAVE files, uncompressed mono PCM.
#include <vector>

#include "bytes.h"

namespace zo::gen {

struct WavLayout {
  int rate = 44100;
  int bitsPerSample = 16;       // 8: unsigned, 16: signed
  bool extendedFormat = false;  // 18-byte format chunk (with a zero extension size)
  bool factChunk = false;       // 4-byte "fact" chunk holding the sample count
};

// samples: one per frame, nominally in [-1, 1]; quantised with rounding and
// clamped to the encoding's range.
Bytes EncodeWav(const std::vector<double>& samples, const WavLayout& layout);

}  // namespace zo::gen
