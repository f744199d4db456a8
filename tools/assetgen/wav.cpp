/*
 * Writes a mono PCM WAVE file in one pass. The RIFF, format, fact and data sizes all come from the
 * sample count before any byte is written. The samples are then rounded, clamped and written
 * little-endian.
 */
#include "wav.h"

#include <cmath>

namespace zo::gen {

namespace {

int Quantise(double v, double scale, int lo, int hi) {
  // Rounds half up: 0.5 at 16 bits gives floor(16383.5 + 0.5) = 16384.
  const double q = std::floor(v * scale + 0.5);
  if (q < lo) return lo;
  if (q > hi) return hi;
  return static_cast<int>(q);
}

}  // namespace

Bytes EncodeWav(const std::vector<double>& samples, const WavLayout& layout) {
  const std::uint32_t bytesPerSample = static_cast<std::uint32_t>(layout.bitsPerSample / 8);
  const std::uint32_t dataSize = static_cast<std::uint32_t>(samples.size()) * bytesPerSample;
  const std::uint32_t formatSize = layout.extendedFormat ? 18 : 16;
  const std::uint32_t riffSize =
      4 + (8 + formatSize) + (layout.factChunk ? 12 : 0) + (8 + dataSize);

  Bytes out;
  PutTag(out, "RIFF");
  PutU32(out, riffSize);
  PutTag(out, "WAVE");

  PutTag(out, "fmt ");
  PutU32(out, formatSize);
  PutU16(out, 1);  // PCM
  PutU16(out, 1);  // mono
  PutU32(out, static_cast<std::uint32_t>(layout.rate));
  PutU32(out, static_cast<std::uint32_t>(layout.rate) * bytesPerSample);  // bytes per second
  PutU16(out, bytesPerSample);                                            // block align
  PutU16(out, static_cast<std::uint32_t>(layout.bitsPerSample));
  if (layout.extendedFormat) PutU16(out, 0);

  if (layout.factChunk) {
    PutTag(out, "fact");
    PutU32(out, 4);
    PutU32(out, static_cast<std::uint32_t>(samples.size()));
  }

  PutTag(out, "data");
  PutU32(out, dataSize);
  for (double s : samples) {
    if (layout.bitsPerSample == 8) {
      // 8-bit samples are unsigned: -1.0 becomes -127 + 128 = 1, 0 becomes 128, and 1.0 becomes
      // 255.
      PutU8(out, static_cast<std::uint32_t>(Quantise(s, 127.0, -128, 127) + 128));
    } else {
      // The cast to uint16 keeps the two's-complement bits, so -1 is written as FF FF.
      PutU16(out, static_cast<std::uint16_t>(Quantise(s, 32767.0, -32768, 32767)));
    }
  }
  return out;
}

}  // namespace zo::gen
