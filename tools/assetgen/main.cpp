// zo_assetgen: builds the game's embedded files (sprites from text art,
// painted backdrops, synthesised sounds) and the font, and writes them as
// one C++ source.
//
//   zo_assetgen ART_DIR OUTPUT.cpp [DUMP_DIR]
//
// DUMP_DIR, when given, also receives every file under its registered name.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "art.h"
#include "backdrops.h"
#include "bmp.h"
#include "emit.h"
#include "sfx.h"
#include "wav.h"

namespace {

using namespace zo::gen;

// Two-entry sprite palette, with black at index 0 and white at index 1.
const std::vector<Rgb> kBlackWhite = {{0, 0, 0}, {255, 255, 255}};

// A width of 0 marks a painted backdrop; main tests only that, so a backdrop's size comes from its
// canvas, not from this entry.
struct SpriteEntry {
  const char* name;
  int width;
  int height;
};

// Images in load order; backdrops are painted, the rest drawn as text art.
constexpr SpriteEntry kSprites[] = {
    {"base", 14, 9},       {"baseb", 14, 9},      {"basec", 14, 11},     {"shot", 4, 6},
    {"invader1", 32, 18},  {"invader2", 32, 18},  {"invader3", 32, 18},  {"invader1b", 32, 18},
    {"invader2b", 32, 18}, {"invader3b", 32, 18}, {"invader1c", 32, 18}, {"invader2c", 32, 18},
    {"invader3c", 32, 18}, {"backdrop", 0, 0},    {"backdrop2", 0, 0},   {"backdrop3", 0, 0},
    {"block", 2, 2},       {"ufo", 32, 13},
};

// Picks the painter by name; any name other than backdrop and backdrop2 gets the brown planet.
Bytes Backdrop(const std::string& name) {
  Canvas canvas = name == "backdrop" ? PaintOrangePlanet()
                  : name == "backdrop2" ? PaintDomedCity()
                                        : PaintBrownPlanet();
  // The dither seed is the name's length times 7919: backdrop (8 letters) gets 63352, and
  // backdrop2 and backdrop3 (9 letters) both get 71271.
  return EncodeRgbBmp(canvas.width, canvas.height, Finish(canvas, static_cast<std::uint32_t>(name.size()) * 7919u));
}

Bytes Sprite(const std::string& artDir, const SpriteEntry& entry) {
  // Reads ART_DIR/<name>.txt at the width and height listed in kSprites.
  const Bitmap bitmap = ReadSprite(artDir + "/" + entry.name + ".txt", entry.width, entry.height);
  // The block is all body: its palette holds white alone.
  if (std::string(entry.name) == "block") return EncodeIndexedBmp(bitmap, {{255, 255, 255}}, 0, 0);
  return EncodeIndexedBmp(bitmap, kBlackWhite, 1, 0);
}

// Each sound has its own layout: the march notes are 8-bit at 11025 Hz, and boom is 12000 Hz with
// the extended format chunk and a fact chunk.
std::vector<NamedFile> Sounds() {
  const WavLayout cd{44100, 16, false, false};
  const WavLayout march{11025, 8, false, false};
  return {
      {"sfx/shoot.wav", EncodeWav(PlayerShot(), cd)},
      {"sfx/invshot.wav", EncodeWav(InvaderHit(), cd)},
      {"sfx/boom.wav", EncodeWav(Boom(), {12000, 16, true, true})},
      {"sfx/bonuslife.wav", EncodeWav(ExtraLife(), {44100, 16, true, false})},
      {"sfx/1.wav", EncodeWav(MarchNote(1), march)},
      {"sfx/2.wav", EncodeWav(MarchNote(2), march)},
      {"sfx/3.wav", EncodeWav(MarchNote(3), march)},
      {"sfx/4.wav", EncodeWav(MarchNote(4), march)},
      {"sfx/ufo.wav", EncodeWav(ShipWarble(), cd)},
      {"sfx/ufoshot.wav", EncodeWav(ShipHit(), cd)},
  };
}

// Makes any missing parent directories first and ignores errors there; a failure then shows up as
// the stream error checked below.
void WriteFile(const std::filesystem::path& path, const void* data, std::size_t size) {
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) Fail("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  // Accepts two or three arguments after the program name.
  if (argc != 3 && argc != 4) Fail("usage: zo_assetgen ART_DIR OUTPUT.cpp [DUMP_DIR]");
  const std::string artDir = argv[1];

  std::vector<NamedFile> files;
  for (const SpriteEntry& entry : kSprites) {
    const std::string name = entry.name;
    // Files are named gfx/<name>.bmp in kSprites order and the sounds follow, so the emitted
    // source keeps that order.
    files.push_back({"gfx/" + name + ".bmp", entry.width == 0 ? Backdrop(name) : Sprite(artDir, entry)});
  }
  for (NamedFile& sound : Sounds()) files.push_back(std::move(sound));

  const FontGlyphs font = ReadFont(artDir + "/font.txt");
  const std::string source = EmitSource(files, font);

  WriteFile(argv[2], source.data(), source.size());

  if (argc == 4) {
    // Each dumped file lands at DUMP_DIR/<registered name>, and WriteFile makes the gfx and sfx
    // subdirectories.
    for (const NamedFile& file : files) WriteFile(std::filesystem::path(argv[3]) / file.name, file.bytes.data(), file.bytes.size());
  }
  return 0;
}
