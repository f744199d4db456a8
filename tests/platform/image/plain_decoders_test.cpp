// Our own BMP and WAVE readers, which every build uses, against SDL's: the same pixels and samples for every embedded file, and
// no picture or sound from bytes that are none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/assets.h"
#include "support/bmp_art.h"
#include "platform/image/bmp_decode.h"
#include "sdl_reference_decoders.h"

namespace zo {
namespace {

bool EndsWith(std::string_view name, std::string_view end) {
  return name.size() >= end.size() && name.substr(name.size() - end.size()) == end;
}

void ExpectSamePicture(std::span<const std::uint8_t> bytes, const std::string& what) {
  const std::optional<DecodedBmp> sdl = SdlDecodeBmp(bytes);
  const std::optional<DecodedBmp> plain = DecodeBmp(bytes);
  ASSERT_TRUE(sdl) << what;
  ASSERT_TRUE(plain) << what;
  EXPECT_EQ(plain->width, sdl->width) << what;
  EXPECT_EQ(plain->height, sdl->height) << what;
  EXPECT_EQ(plain->pixels, sdl->pixels) << what;
}

void ExpectSameSound(std::span<const std::uint8_t> bytes, const std::string& what) {
  const std::optional<DecodedSound> sdl = SdlDecodeWav(bytes);
  const std::optional<DecodedSound> plain = DecodeWav(bytes);
  ASSERT_TRUE(sdl) << what;
  ASSERT_TRUE(plain) << what;
  EXPECT_EQ(plain->rate, sdl->rate) << what;
  EXPECT_EQ(plain->bitsPerSample, sdl->bitsPerSample) << what;
  EXPECT_EQ(plain->channels, sdl->channels) << what;
  EXPECT_EQ(plain->sampleCount, sdl->sampleCount) << what;
  EXPECT_EQ(plain->data, sdl->data) << what;
}

TEST(PlainDecoders, EveryEmbeddedFileDecodesAsSdlDecodesIt) {
  AssetRegistry registry;
  RegisterEmbeddedFiles(registry);
  int pictures = 0;
  int sounds = 0;
  for (const EmbeddedFile& file : registry.files) {
    const std::string name(file.name);
    if (EndsWith(name, ".bmp")) {
      ExpectSamePicture(file.bytes, name);
      ++pictures;
    } else {
      ASSERT_TRUE(EndsWith(name, ".wav")) << name;
      ExpectSameSound(file.bytes, name);
      ++sounds;
    }
  }
  EXPECT_EQ(pictures, 18);
  EXPECT_EQ(sounds, 10);
}

TEST(PlainDecoders, RowPaddingOfEveryWidthReadsAsSdlReadsIt) {
  for (const std::vector<std::string>& art : std::vector<std::vector<std::string>>{
           {"#"}, {"#r"}, {"#r,"}, {"#r,.#"}, {"r,.#", ".#r,", "##.."}}) {
    ExpectSamePicture(test::BmpFromArt(art), art.front());
  }
}

// A sound with an odd-sized chunk before the data (padded to even) and a
// data chunk that claims more bytes than the file holds.
TEST(PlainDecoders, PaddedChunksAndShortDataReadAsSdlReadsThem) {
  auto put = [](std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto tag = [](std::vector<std::uint8_t>& out, std::string_view t) { out.insert(out.end(), t.begin(), t.end()); };
  for (const std::uint32_t claimed : {6u, 400u}) {
    std::vector<std::uint8_t> wav;
    tag(wav, "RIFF");
    put(wav, 0, 4);
    tag(wav, "WAVE");
    tag(wav, "fmt ");
    put(wav, 16, 4);
    put(wav, 1, 2);
    put(wav, 1, 2);
    put(wav, 11025, 4);
    put(wav, 22050, 4);
    put(wav, 2, 2);
    put(wav, 16, 2);
    tag(wav, "LIST");
    put(wav, 3, 4);
    put(wav, 0x616263, 3);
    put(wav, 0, 1);  // the pad byte
    tag(wav, "data");
    put(wav, claimed, 4);
    for (std::uint32_t s : {0x0102u, 0x8000u, 0x7FFFu}) put(wav, s, 2);
    ExpectSameSound(wav, "claimed " + std::to_string(claimed));
  }
}

TEST(PlainDecoders, BytesThatAreNoneGiveNothing) {
  AssetRegistry registry;
  RegisterEmbeddedFiles(registry);
  for (const EmbeddedFile& file : registry.files) {
    const std::vector<std::uint8_t> bytes(file.bytes.begin(), file.bytes.end());
    // Cut short inside the headers, the palette or the first rows.
    for (const std::size_t keep : {std::size_t{0}, std::size_t{11}, std::size_t{30}, std::size_t{60}, bytes.size() / 2}) {
      const std::span<const std::uint8_t> cut(bytes.data(), keep);
      EXPECT_FALSE(DecodeBmp(cut)) << file.name << " cut to " << keep;
      if (keep < 44) {
        EXPECT_FALSE(DecodeWav(cut)) << file.name << " cut to " << keep;
      }
    }
  }
  // A 4-bit picture whose pixel names a colour past its two-entry palette.
  std::vector<std::uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                                   0, 0, 1, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0,
                                   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0x50, 0, 0, 0};
  EXPECT_FALSE(DecodeBmp(bmp));
  EXPECT_FALSE(SdlDecodeBmp(bmp));
  bmp[62] = 0x10;  // colour 1: white
  ASSERT_TRUE(DecodeBmp(bmp));
  EXPECT_EQ(DecodeBmp(bmp)->pixels, std::vector<std::uint32_t>{0xFFFFFFFFu});
  ExpectSamePicture(bmp, "two-colour palette");
}

}  // namespace
}  // namespace zo
