// The built-in files: every image and sound against its catalogue row, the
// opaque shapes that collisions depend on, and the backdrops' brightness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/bunker_shape.h"
#include "assets/embedded.h"
#include "platform/image/image.h"

namespace zo {
namespace {

// Reads little-endian bytes. The top byte is widened before the shift by 24, because an int shift
// of a byte of 128 or more would overflow.
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
// Returns 32 bits so that it compares directly with the unsigned expectations below.
std::uint32_t U16(std::span<const std::uint8_t> b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

const EmbeddedFile& FileAt(std::size_t index) { return EmbeddedFiles()[index]; }

// An unknown name records a failure without stopping, and the empty span it returns makes the
// caller's load check fail as well.
std::span<const std::uint8_t> Bytes(std::string_view name) {
  for (const EmbeddedFile& file : EmbeddedFiles()) {
    if (file.name == name) return file.bytes;
  }
  ADD_FAILURE() << "no embedded file " << name;
  return {};
}

// The alpha byte is the top 8 bits, and 128 or more counts as opaque. Pixels within a frame are
// stored row by row.
bool Solid(const Image& image, int frame, int x, int y) {
  return (image.Frame(frame)[y * image.width + x] >> 24) >= 128;
}

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

struct ImageRow {
  std::string_view name;
  std::size_t bytes;
  int width, height;  // whole picture
  int bitsPerPixel;
  std::vector<std::uint32_t> palette;  // 0xRRGGBB, in file order
  int frameWidth;                      // strips: 16; others the whole width
};

// The rows follow the catalogue's load order, since FileAt(i) is checked against row i. File sizes
// follow from the format. For base.bmp, 14 pixels at 4 bits is 7 bytes, padded to 8 per row, times
// 9 rows is 72, plus the 54-byte header and 8 bytes of palette gives 134.
const std::vector<ImageRow> kImages = {
    {"gfx/base.bmp", 134, 14, 9, 4, {kBlack, kWhite}, 14},
    {"gfx/baseb.bmp", 134, 14, 9, 4, {kBlack, kWhite}, 14},
    {"gfx/basec.bmp", 150, 14, 11, 4, {kBlack, kWhite}, 14},
    {"gfx/shot.bmp", 86, 4, 6, 4, {kBlack, kWhite}, 4},
    {"gfx/invader1.bmp", 350, 32, 18, 4, {kBlack, kWhite}, 16},
    {"gfx/invader2.bmp", 350, 32, 18, 4, {kBlack, kWhite}, 16},
    {"gfx/invader3.bmp", 350, 32, 18, 4, {kBlack, kWhite}, 16},
    {"gfx/invader1b.bmp", 350, 32, 18, 4, {kBlack, kWhite}, 16},
    {"gfx/invader2b.bmp", 350, 32, 18, 4, {kBlack, kWhite}, 16},
    {"gfx/invader3b.bmp", 350, 32, 18, 4, {kBlack, kWhite}, 16},
    {"gfx/invader1c.bmp", 350, 32, 18, 4, {kBlack, kWhite}, 16},
    {"gfx/invader2c.bmp", 350, 32, 18, 4, {kBlack, kWhite}, 16},
    {"gfx/invader3c.bmp", 350, 32, 18, 4, {kBlack, kWhite}, 16},
    {"gfx/backdrop.bmp", 230454, 320, 240, 24, {}, 320},
    {"gfx/backdrop2.bmp", 230454, 320, 240, 24, {}, 320},
    {"gfx/backdrop3.bmp", 230454, 320, 240, 24, {}, 320},
    {"gfx/block.bmp", 66, 2, 2, 4, {kWhite}, 2},
    {"gfx/ufo.bmp", 270, 32, 13, 4, {kBlack, kWhite}, 32},
};

TEST(EmbeddedCatalogue, EachImageMatchesItsRow) {
  // 18 images plus 10 sounds make 28 files.
  ASSERT_EQ(EmbeddedFiles().size(), 28u);
  for (std::size_t i = 0; i < kImages.size(); ++i) {
    const ImageRow& row = kImages[i];
    SCOPED_TRACE(std::string(row.name));
    const EmbeddedFile& file = FileAt(i);  // load order
    ASSERT_EQ(file.name, row.name);
    const auto b = file.bytes;
    ASSERT_EQ(b.size(), row.bytes);

    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    // Offset 2 holds the whole file's size.
    EXPECT_EQ(U32(b, 2), row.bytes);
    // 40 is the size of the BITMAPINFOHEADER.
    EXPECT_EQ(U32(b, 14), 40u);  // information header
    EXPECT_EQ(static_cast<std::int32_t>(U32(b, 18)), row.width);
    EXPECT_EQ(static_cast<std::int32_t>(U32(b, 22)), row.height);  // positive: bottom-up
    EXPECT_EQ(U16(b, 28), static_cast<std::uint32_t>(row.bitsPerPixel));
    EXPECT_EQ(U32(b, 30), 0u);  // no compression
    // Offset 46 is the number of palette colours, and offset 10 is where the pixels start: 54 plus
    // 4 per colour, which is 62 for a two-colour palette.
    EXPECT_EQ(U32(b, 46), row.palette.size());
    EXPECT_EQ(U32(b, 10), 54 + 4 * row.palette.size());
    for (std::size_t p = 0; p < row.palette.size(); ++p) {
      // Entries are stored as blue, green, red, then a zero byte, so a little-endian read gives
      // 0x00RRGGBB.
      EXPECT_EQ(U32(b, 54 + 4 * p), row.palette[p]) << "palette entry " << p;
    }

    const std::optional<Image> whole = LoadImage(b, 0);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->width, row.width);
    EXPECT_EQ(whole->height, row.height);

    // The 4-bit files are the sprites, loaded in sprite mode. The 24-bit backdrops are loaded in
    // picture mode.
    const bool sprite = row.bitsPerPixel == 4;
    if (sprite) {
      for (std::uint32_t p : whole->pixels) {
        const std::uint32_t rgb = p & 0xFFFFFF;
        ASSERT_TRUE(rgb == kBlack || rgb == kWhite) << std::hex << p;
      }
    }

    // Frame k is the k-th frame-wide slice of the picture, left to right.
    const int frames = row.width / row.frameWidth;
    const std::optional<Image> strip =
        LoadStrip(b, row.frameWidth, row.height, 0, frames, sprite ? kSpriteMode : kPictureMode);
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->frameCount, frames);
    for (int f = 0; f < frames; ++f) {
      for (int y = 0; y < row.height; ++y) {
        for (int x = 0; x < row.frameWidth; ++x) {
          // For example, frame 1, column 3, row 2 of an invader reads whole pixel 2 * 32 + 16 + 3
          // = 83.
          const std::uint32_t source = whole->pixels[static_cast<std::size_t>(y * row.width + f * row.frameWidth + x)];
          // Only the colour is compared. The alpha of the strip can differ from the whole
          // picture's alpha.
          ASSERT_EQ(strip->Frame(f)[y * row.frameWidth + x] & 0xFFFFFF, source & 0xFFFFFF)
              << "frame " << f << " at " << x << "," << y;
        }
      }
    }
  }
}

// samples counts the samples, formatSize is the length of the fmt chunk (16 or 18), and fact says
// whether a fact chunk comes before the data.
struct SoundRow {
  std::string_view name;
  std::size_t bytes;
  int bits;
  int rate;
  std::uint32_t samples;
  std::uint32_t formatSize;
  bool fact;
};

// Sizes follow from the chunks. shoot.wav has 44 header bytes plus 15288 * 2 bytes of data, which
// is 30620. boom.wav adds 2 bytes of fmt and a 12-byte fact chunk: 58 + 31838 = 31896.
const SoundRow kSounds[] = {
    {"sfx/shoot.wav", 30620, 16, 44100, 15288, 16, false},
    {"sfx/invshot.wav", 28078, 16, 44100, 14017, 16, false},
    {"sfx/boom.wav", 31896, 16, 12000, 15919, 18, true},
    {"sfx/bonuslife.wav", 167304, 16, 44100, 83629, 18, false},
    {"sfx/1.wav", 853, 8, 11025, 809, 16, false},
    {"sfx/2.wav", 769, 8, 11025, 725, 16, false},
    {"sfx/3.wav", 807, 8, 11025, 763, 16, false},
    {"sfx/4.wav", 862, 8, 11025, 818, 16, false},
    {"sfx/ufo.wav", 14872, 16, 44100, 7414, 16, false},
    {"sfx/ufoshot.wav", 96276, 16, 44100, 48116, 16, false},
};

TEST(EmbeddedCatalogue, EachSoundMatchesItsRow) {
  ASSERT_EQ(EmbeddedFiles().size(), 28u);
  for (std::size_t i = 0; i < std::size(kSounds); ++i) {
    const SoundRow& row = kSounds[i];
    SCOPED_TRACE(std::string(row.name));
    // Sounds follow the 18 images, so sound i is file 18 + i.
    const EmbeddedFile& file = FileAt(kImages.size() + i);  // sounds follow the images
    ASSERT_EQ(file.name, row.name);
    const auto b = file.bytes;
    ASSERT_EQ(b.size(), row.bytes);

    ASSERT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
    // The RIFF size leaves out its own 8 bytes: the "RIFF" tag and the size itself.
    EXPECT_EQ(U32(b, 4), row.bytes - 8);
    ASSERT_EQ(std::memcmp(b.data() + 8, "WAVE", 4), 0);
    std::vector<std::string> chunks;
    // Each chunk is an id and a size in 8 bytes, so the loop runs only while a full header
    // remains.
    for (std::size_t at = 12; at + 8 <= b.size();) {
      const std::string id(reinterpret_cast<const char*>(b.data() + at), 4);
      const std::uint32_t size = U32(b, at + 4);
      chunks.push_back(id);
      if (id == "fmt ") {
        EXPECT_EQ(size, row.formatSize);
        EXPECT_EQ(U16(b, at + 8), 1u);  // PCM
        EXPECT_EQ(U16(b, at + 10), 1u);  // mono
        EXPECT_EQ(U32(b, at + 12), static_cast<std::uint32_t>(row.rate));
        // The byte rate is rate * bits / 8, for example 44100 * 16 / 8 = 88200.
        EXPECT_EQ(U32(b, at + 16), static_cast<std::uint32_t>(row.rate * row.bits / 8));
        // For mono sound, the block size is the number of bytes per sample.
        EXPECT_EQ(U16(b, at + 20), static_cast<std::uint32_t>(row.bits / 8));
        EXPECT_EQ(U16(b, at + 22), static_cast<std::uint32_t>(row.bits));
      } else if (id == "fact") {
        EXPECT_EQ(size, 4u);
      } else if (id == "data") {
        EXPECT_EQ(size, row.samples * static_cast<std::uint32_t>(row.bits / 8));
        // The data chunk must end exactly at the end of the file, so nothing follows it.
        EXPECT_EQ(at + 8 + size, b.size());
      }
      // Odd sizes are followed by a pad byte. For example, 1.wav's 809 data bytes end the file at
      // 853, and the next position, 854, ends the loop.
      at += 8 + size + (size & 1);
    }
    const std::vector<std::string> expected =
        row.fact ? std::vector<std::string>{"fmt ", "fact", "data"} : std::vector<std::string>{"fmt ", "data"};
    // This also checks the chunks' order, not just which chunks are present.
    EXPECT_EQ(chunks, expected);

    const std::optional<DecodedSound> sound = DecodeWav(b);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->rate, row.rate);
    EXPECT_EQ(sound->bitsPerSample, row.bits);
    EXPECT_EQ(sound->channels, 1);
    EXPECT_EQ(sound->sampleCount, row.samples);
    EXPECT_EQ(sound->data.size(), row.samples * static_cast<std::uint32_t>(row.bits / 8));
  }
}

TEST(EmbeddedCatalogue, ShipSoundJoinsItselfWithoutAClick) {
  // Played in a loop, the step from the last sample back to the first is no
  // bigger than the steps inside the sound.
  const std::optional<DecodedSound> sound = DecodeWav(Bytes("sfx/ufo.wav"));
  ASSERT_TRUE(sound);
  std::vector<int> samples;
  // The samples are read as signed 16-bit little-endian values, and an odd trailing byte is left
  // out.
  for (std::size_t i = 0; i + 1 < sound->data.size(); i += 2) {
    samples.push_back(static_cast<std::int16_t>(sound->data[i] | (sound->data[i + 1] << 8)));
  }
  int largestStep = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) largestStep = std::max(largestStep, std::abs(samples[i] - samples[i - 1]));
  EXPECT_LE(std::abs(samples.front() - samples.back()), largestStep);
  // Without this check, a silent sound would pass the step check trivially, since 0 is no bigger
  // than 0.
  EXPECT_GT(largestStep, 0);
}

// Rectangles of opaque pixels: rows first..last, columns first..last.
struct Span {
  int firstRow, lastRow, firstCol, lastCol;
};

struct ShapeRow {
  std::string_view name;
  int width, height;
  std::vector<Span> opaque;
  // The spans must add up to this count. For base.bmp, 2*2 + 1*10 + 4*12 = 62.
  int pixels;  // the catalogue's count, as a cross-check of the spans
};

TEST(SpriteShapes, BasesShotAndBlockAreExactlyTheirOutlines) {
  const ShapeRow shapes[] = {
      {"gfx/base.bmp", 14, 9, {{1, 2, 6, 7}, {3, 3, 2, 11}, {4, 7, 1, 12}}, 62},
      {"gfx/baseb.bmp", 14, 9, {{0, 0, 6, 6}, {1, 2, 5, 7}, {3, 3, 1, 11}, {4, 7, 0, 12}}, 70},
      {"gfx/basec.bmp", 14, 11,
       {{0, 0, 6, 7}, {1, 2, 4, 9}, {3, 3, 2, 11}, {4, 5, 4, 9}, {6, 6, 0, 13}, {7, 7, 2, 11}, {8, 9, 0, 13}},
       88},
      {"gfx/shot.bmp", 4, 6, {{1, 4, 1, 2}}, 8},
      {"gfx/block.bmp", 2, 2, {{0, 1, 0, 1}}, 4},
  };
  for (const ShapeRow& shape : shapes) {
    SCOPED_TRACE(std::string(shape.name));
    const std::optional<Image> image = LoadImage(Bytes(shape.name), kSpriteMode);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, shape.width);
    ASSERT_EQ(image->height, shape.height);
    int count = 0;
    for (int y = 0; y < shape.height; ++y) {
      for (int x = 0; x < shape.width; ++x) {
        bool expected = false;
        for (const Span& s : shape.opaque) {
          // The spans are joined with OR, so a pixel covered by two spans counts once.
          expected = expected || (y >= s.firstRow && y <= s.lastRow && x >= s.firstCol && x <= s.lastCol);
        }
        EXPECT_EQ(Solid(*image, 0, x, y), expected) << "column " << x << ", row " << y;
        // The count adds up expected pixels, so it checks the spans against the catalogue figure.
        // The actual pixels are compared one by one on the line above.
        count += expected;
      }
    }
    EXPECT_EQ(count, shape.pixels);
  }
}

// Opaque runs of one row of a frame, as (first, last) column pairs.
std::vector<std::pair<int, int>> Runs(const Image& image, int y) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < image.width; ++x) {
    if (!Solid(image, 0, x, y)) continue;
    if (!runs.empty() && runs.back().second == x - 1) {
      runs.back().second = x;
    } else {
      runs.push_back({x, x});
    }
  }
  return runs;
}

int RowCount(const Image& image, int y) {
  int n = 0;
  for (const auto& [first, last] : Runs(image, y)) n += last - first + 1;
  return n;
}

TEST(SpriteShapes, MysteryShipIsASaucerWithWindowsAndThreeFeet) {
  const std::optional<Image> ship = LoadImage(Bytes("gfx/ufo.bmp"), kSpriteMode);
  ASSERT_TRUE(ship);
  int total = 0;
  for (int y = 0; y < 13; ++y) total += RowCount(*ship, y);
  EXPECT_EQ(total, 234);
  EXPECT_EQ(RowCount(*ship, 0), 0);
  EXPECT_EQ(RowCount(*ship, 12), 0);

  // A dome 8 wide on top, widening to the full 32 columns by row 6.
  ASSERT_EQ(Runs(*ship, 1).size(), 1u);
  EXPECT_EQ(RowCount(*ship, 1), 8);
  // Each of rows 2 to 4 holds strictly more opaque pixels than the row above it.
  for (int y = 2; y <= 4; ++y) EXPECT_GT(RowCount(*ship, y), RowCount(*ship, y - 1)) << "row " << y;
  EXPECT_EQ(Runs(*ship, 6).front().first, 0);
  EXPECT_EQ(Runs(*ship, 6).back().second, 31);
  // Window gaps in rows 5 and 6, full width in rows 7 to 9.
  EXPECT_GT(Runs(*ship, 5).size(), 1u);
  EXPECT_GT(Runs(*ship, 6).size(), 1u);
  for (int y = 7; y <= 9; ++y) EXPECT_EQ(RowCount(*ship, y), 32) << "row " << y;
  // Three feet below.
  EXPECT_EQ(Runs(*ship, 10).size(), 3u);
  EXPECT_EQ(Runs(*ship, 11).size(), 3u);
}

struct InvaderRow {
  std::string_view name;
  int firstCol, lastCol, firstRow, lastRow;
  int pixels0, pixels1;
};

TEST(SpriteShapes, InvaderFramesHaveTheirBoxAndPixelCounts) {
  const InvaderRow invaders[] = {
      {"gfx/invader1.bmp", 0, 15, 2, 14, 122, 122}, {"gfx/invader2.bmp", 0, 15, 1, 16, 144, 136},
      {"gfx/invader3.bmp", 0, 15, 3, 15, 106, 106}, {"gfx/invader1b.bmp", 2, 13, 5, 12, 62, 60},
      {"gfx/invader2b.bmp", 4, 11, 5, 12, 36, 34},  {"gfx/invader3b.bmp", 2, 12, 5, 12, 44, 46},
      {"gfx/invader1c.bmp", 0, 15, 4, 13, 68, 68},  {"gfx/invader2c.bmp", 0, 15, 4, 13, 92, 92},
      {"gfx/invader3c.bmp", 0, 15, 5, 13, 72, 72},
  };
  for (const InvaderRow& row : invaders) {
    SCOPED_TRACE(std::string(row.name));
    const std::optional<Image> strip = LoadStrip(Bytes(row.name), 16, 18, 0, 2, kSpriteMode);
    ASSERT_TRUE(strip);
    bool framesDiffer = false;
    for (int frame = 0; frame < 2; ++frame) {
      // The starting bounds lie outside the frame, so the first opaque pixel sets them. An empty
      // frame leaves minX at 16 and fails the box checks.
      int count = 0, minX = 16, maxX = -1, minY = 18, maxY = -1;
      for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 16; ++x) {
          if (!Solid(*strip, frame, x, y)) continue;
          ++count;
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
          minY = std::min(minY, y);
          maxY = std::max(maxY, y);
          // Both frames are scanned, so an opaque pixel that is clear in the other frame is found
          // in either direction.
          framesDiffer = framesDiffer || !Solid(*strip, 1 - frame, x, y);
        }
      }
      EXPECT_EQ(count, frame == 0 ? row.pixels0 : row.pixels1) << "frame " << frame;
      EXPECT_EQ(minX, row.firstCol) << "frame " << frame;
      EXPECT_EQ(maxX, row.lastCol) << "frame " << frame;
      EXPECT_EQ(minY, row.firstRow) << "frame " << frame;
      EXPECT_EQ(maxY, row.lastRow) << "frame " << frame;
    }
    EXPECT_TRUE(framesDiffer) << "the two frames must animate";
  }
}

TEST(Backdrops, AreDarkAndHoldNoPureBlack) {
  for (std::string_view name : {"gfx/backdrop.bmp", "gfx/backdrop2.bmp", "gfx/backdrop3.bmp"}) {
    SCOPED_TRACE(std::string(name));
    const std::optional<Image> picture = LoadImage(Bytes(name), kPictureMode);
    ASSERT_TRUE(picture);
    double sum = 0.0;
    for (std::uint32_t p : picture->pixels) {
      ASSERT_EQ(p >> 24, 0xFFu) << "masking removed a pixel";
      ASSERT_NE(p & 0xFFFFFF, 0u);
      // All three channels are added together, so dividing by 3 * 255 per pixel below gives a mean
      // from 0 to 1.
      sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
    }
    const double brightness = sum / (3.0 * 255.0 * static_cast<double>(picture->pixels.size()));
    // The mean must lie between 1/12 (about 0.083) and 1/6 (about 0.167) of full brightness.
    EXPECT_GT(brightness, 1.0 / 12.0);
    EXPECT_LT(brightness, 1.0 / 6.0);
  }
}

// Nothing bright stands in the bunker row (y 190 to 205, x 50 to 279 where
// bunkers stand for any count), where it would read as one more bunker.
TEST(Backdrops, HoldNothingBrightInTheBunkerRow) {
  for (std::string_view name : {"gfx/backdrop.bmp", "gfx/backdrop2.bmp", "gfx/backdrop3.bmp"}) {
    SCOPED_TRACE(std::string(name));
    const std::optional<Image> picture = LoadImage(Bytes(name), kPictureMode);
    ASSERT_TRUE(picture);
    int brightest = 0;
    for (int y = kBunkerTopY; y < kBunkerTopY + 16; ++y) {
      for (int x = 50; x < 280; ++x) {
        const std::uint32_t p = picture->pixels[static_cast<std::size_t>(y) * picture->width + x];
        // Luma, ITU-R BT.601 weights in thousandths.
        brightest = std::max<int>(brightest, (299 * ((p >> 16) & 0xFF) + 587 * ((p >> 8) & 0xFF) + 114 * (p & 0xFF)) / 1000);
      }
    }
    EXPECT_LE(brightest, 100);
  }
}

}  // namespace
}  // namespace zo
