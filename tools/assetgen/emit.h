#pragma once
// Writes the C++ source that holds the embedded files and the font.
#include <string>
#include <vector>

#include "art.h"
#include "bytes.h"

namespace zo::gen {

struct NamedFile {
  std::string name;  // "gfx/base.bmp", ...
  Bytes bytes;
};

// The file bytes go into one string literal (quick to compile even at a
// megabyte and more); the registry slices it.
std::string EmitSource(const std::vector<NamedFile>& files, const FontGlyphs& font);

}  // namespace zo::gen
