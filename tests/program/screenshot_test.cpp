// F10 pictures: both files decoded again with the libraries, the PNG pixel
// for pixel, the JPEG by size, layout and colour; files that cannot be
// written are skipped.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/image/png_writer.h"
#include "program/display_mode.h"
#include "program/screenshot.h"
#include "platform/image/screenshot_files.h"
#include "support/in_process_run.h"
#include "support/sim_run.h"

namespace zo {
namespace {

using test::CountOtherFiles;
using test::FreshFolder;
using test::ReadFile;
using test::RunInChild;
using test::RunInProcess;

// ok is set only once a decode has fully succeeded; until then the other fields may be partly
// filled.
struct Decoded {
  bool ok = false;
  int width = 0;
  int height = 0;
  int colourType = -1;  // PNG only
  int components = 0;
  std::vector<std::uint8_t> bytes;  // rows of components-byte pixels
};

Decoded DecodePng(const std::filesystem::path& path) {
  Decoded out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  // The colour type as stored, from the header bytes.
  const std::string raw = ReadFile(path);
  // Byte 25 is the colour type in the PNG header: 8 signature bytes, then IHDR's 4-byte length,
  // 4-byte type, 4-byte width, 4-byte height and 1-byte bit depth. A file of 25 bytes or fewer
  // gives -1.
  out.colourType = raw.size() > 25 ? static_cast<unsigned char>(raw[25]) : -1;
  // Reads as RGBA when the file has alpha and as RGB otherwise, so components comes out as 4 or 3.
  image.format = (image.format & PNG_FORMAT_FLAG_ALPHA) ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  out.components = PNG_IMAGE_PIXEL_CHANNELS(image.format);
  out.bytes.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks for tightly packed rows, which matches the PNG_IMAGE_SIZE buffer.
  if (!png_image_finish_read(&image, nullptr, out.bytes.data(), 0, nullptr)) return out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.ok = true;
  return out;
}

// The manager has to be the first member, so that the err pointer libjpeg passes back can be cast
// to the whole struct to reach the jump buffer.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf escape;
};

// Replaces libjpeg's error_exit, which would otherwise end the process, with a jump back to the
// setjmp in DecodeJpegInto.
void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1); }

// No destructors in this frame: a library error longjmps back here.
bool DecodeJpegInto(std::FILE* file, Decoded& out, std::uint8_t* (*grow)(Decoded&, std::size_t)) {
  jpeg_decompress_struct info;
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegFail;
  // setjmp returns 0 when first called; after a library error it returns 1, and the decompressor
  // is destroyed before false is returned.
  if (setjmp(errors.escape)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  out.components = info.num_components;
  // For a JPEG, colourType holds the colour space stored in the file, and components holds its
  // component count before conversion to RGB.
  out.colourType = info.jpeg_color_space;
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  // With RGB output a 320-pixel row is 320 × 3 = 960 bytes.
  const std::size_t stride = info.output_width * info.output_components;
  // The buffer is sized through the callback, so the vector's resize happens outside this frame,
  // which a longjmp may leave.
  std::uint8_t* rows = grow(out, stride * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = rows + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

Decoded DecodeJpeg(const std::filesystem::path& path) {
  Decoded out;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return out;
  // out.ok is false when the file cannot be opened or libjpeg fails. The file is closed in both
  // cases once it was opened.
  out.ok = DecodeJpegInto(file, out, [](Decoded& d, std::size_t size) {
    d.bytes.resize(size);
    return d.bytes.data();
  });
  std::fclose(file);
  return out;
}

// Left half red, right half blue, with a one-pixel pattern along the top row
// and a few bright marks, so a shifted or mirrored copy shows.
Picture TestPicture(int width, int height) {
  Picture picture{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The colour changes at x 160, half of the 320-pixel capture width, so a mirrored capture
      // would swap red and blue.
      std::uint32_t pixel = x < 160 ? PackArgb(255, 200, 20, 10) : PackArgb(255, 10, 30, 220);
      // Along the top row the red channel is x & 255, green is 7 and blue is y, which is 0 there.
      if (y == 0) pixel = PackArgb(255, static_cast<std::uint32_t>(x & 255), 7, static_cast<std::uint32_t>(y));
      // Marks fall where 7x + 3y is a multiple of 97, for example (0,0) and (1,30); their blue
      // channel is x % 256.
      if ((x * 7 + y * 3) % 97 == 0) pixel = PackArgb(255, 255, 255, static_cast<std::uint32_t>(x % 256));
      picture.pixels[static_cast<std::size_t>(y) * width + x] = pixel;
    }
  }
  return picture;
}

// The expected RGB of capture pixel (x, y): the picture's, black outside it.
std::array<int, 3> ExpectedRgb(const Picture& picture, int x, int y) {
  // For a 200×150 picture, capture pixel (250,100) lies outside it and is expected to be black.
  if (x >= picture.width || y >= picture.height) return {0, 0, 0};
  const std::uint32_t p = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
  // Red is taken from bits 16–23, green from bits 8–15 and blue from bits 0–7; alpha is not
  // compared.
  return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)};
}

void ExpectPngEqualsCapture(const Decoded& png, const Picture& picture, bool withAlpha) {
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.width, 320);
  ASSERT_EQ(png.height, 240);
  // PNG colour type 6 is RGB with alpha and 2 is plain RGB.
  EXPECT_EQ(png.colourType, withAlpha ? 6 : 2);
  ASSERT_EQ(png.components, withAlpha ? 4 : 3);
  int mismatches = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t* got = &png.bytes[(static_cast<std::size_t>(y) * 320 + x) * png.components];
      const auto want = ExpectedRgb(picture, x, y);
      // When there is an alpha channel, every pixel must also be fully opaque.
      const bool same = got[0] == want[0] && got[1] == want[1] && got[2] == want[2] && (!withAlpha || got[3] == 255);
      if (!same) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// JPEG is lossy: compare the mean colour of a block away from the edges.
void ExpectJpegShowsCapture(const Decoded& jpeg, const Picture& picture) {
  ASSERT_TRUE(jpeg.ok);
  EXPECT_EQ(jpeg.width, 320);
  EXPECT_EQ(jpeg.height, 240);
  EXPECT_EQ(jpeg.components, 3);
  EXPECT_EQ(jpeg.colourType, JCS_YCbCr);  // RGB input, stored the library's default way
  // Block (40,100) lies in the red half and the other two lie in the blue half. For a 200×150
  // picture both right-hand blocks are outside it and must average to black.
  for (const auto& [bx, by] : {std::pair{40, 100}, std::pair{240, 100}, std::pair{240, 200}}) {
    std::array<long, 3> got{}, want{};
    for (int y = by; y < by + 16; ++y) {
      for (int x = bx; x < bx + 16; ++x) {
        const auto expected = ExpectedRgb(picture, x, y);
        for (int c = 0; c < 3; ++c) {
          got[c] += jpeg.bytes[(static_cast<std::size_t>(y) * 320 + x) * 3 + c];
          want[c] += expected[c];
        }
      }
    }
    // Each 16×16 block has 256 pixels, so dividing by 256 gives the mean; each channel's mean may
    // differ by up to 12.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c] / 256.0, want[c] / 256.0, 12.0) << bx << "," << by << " channel " << c;
  }
}

TEST(Screenshot, BothFilesHoldTheTopLeftCaptureInEveryLayout) {
  struct Case {
    int width, height;
    bool withAlpha;
  };
  // The cases are an exact 320×240 fit, a larger picture that gets cropped and a smaller one that
  // gets padded with black.
  const Case cases[] = {{320, 240, false}, {320, 240, true}, {800, 600, false}, {200, 150, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.withAlpha ? " alpha" : ""));
    const auto dir = FreshFolder("screenshot");
    const Picture picture = TestPicture(c.width, c.height);
    WriteScreenshotFiles(picture, dir.string(), c.withAlpha);
    ExpectPngEqualsCapture(DecodePng(dir / "screenshot.png"), picture, c.withAlpha);
    ExpectJpegShowsCapture(DecodeJpeg(dir / "screenshot.jpg"), picture);
    // No other file may be left in the folder, such as a temporary from the writer.
    EXPECT_EQ(CountOtherFiles(dir, {"screenshot.png", "screenshot.jpg"}), 0);
  }
}

TEST(Screenshot, UnwritableFileIsSkippedAndTheOtherStillWritten) {
  for (const char* blocked : {"screenshot.png", "screenshot.jpg"}) {
    SCOPED_TRACE(blocked);
    const auto dir = FreshFolder("screenshot-blocked");
    test::WriteFile(dir / blocked, "old");
    // When running as root, the folder and blocked file are handed to uid and gid 65534 so that
    // only the read-only mode stops the write.
    if (::geteuid() == 0) {
      for (const auto& path : {dir, dir / blocked}) ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    ::chmod((dir / blocked).c_str(), 0444);
    // The error log sits beside the folder, not inside it, so CountOtherFiles does not count it.
    const auto errors = dir.parent_path() / (dir.filename().string() + "-errors.txt");
    const int status = RunInChild(
        [&] {
          WriteScreenshotFiles(TestPicture(320, 240), dir.string(), false);
          return 0;
        },
        errors);
    EXPECT_EQ(status, 0);
    // An empty error stream and status 0 mean the blocked file was skipped silently.
    EXPECT_EQ(ReadFile(errors), "");
    EXPECT_EQ(ReadFile(dir / blocked), "old");
    const std::string other = std::string(blocked) == "screenshot.png" ? "screenshot.jpg" : "screenshot.png";
    EXPECT_GT(ReadFile(dir / other).size(), 100u);
    EXPECT_EQ(CountOtherFiles(dir, {"screenshot.png", "screenshot.jpg"}), 0);
  }
}

TEST(Screenshot, WriterFailuresLeaveNoFileBehind) {
  const auto dir = FreshFolder("png-errors");
  // A rectangle libpng refuses (wider than its limit) fails inside the library.
  const Picture picture = TestPicture(4, 4);
  // Each call must fail: a rectangle too wide for libpng, an empty rectangle, and a path inside a
  // folder that does not exist. None of them may leave a file behind.
  EXPECT_FALSE(WritePng((dir / "wide.png").string(), picture, 0, 0, 1000001, 1, false));
  EXPECT_FALSE(WritePng((dir / "none.png").string(), picture, 0, 0, 0, 0, false));
  EXPECT_FALSE(WritePng((dir / "missing" / "x.png").string(), picture, 0, 0, 4, 4, false));
  EXPECT_EQ(CountOtherFiles(dir, {}), 0);
}

TEST(Screenshot, F10CapturesTheFrameOfTitleAndOptions) {
  // Title: the frame just presented. Options: the frame about to be presented.
  struct Case {
    const char* name;
    const char* script;
    long long capturedPresent;
  };
  // F10 is tapped at present 1 on the title and captures present 2; on the options screen it is
  // tapped at present 4 and captures present 5. Each run goes two presents past the captured one.
  const Case cases[] = {
      {"title", "1 tap f10\n", 2},
      {"options", "1 tap down\n2 tap space\n4 tap f10\n", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dir = FreshFolder("f10");
    Picture shown;
    RunInProcess(dir, c.script, c.capturedPresent + 2, [&](Program& program, long long present) {
      if (present == c.capturedPresent) shown = program.canvas.picture;
    });
    // The PNG is expected to have an alpha channel only when fixedScaleDisplay is 0.
    ExpectPngEqualsCapture(DecodePng(dir / "screenshot.png"), shown, fixedScaleDisplay == 0);
    ExpectJpegShowsCapture(DecodeJpeg(dir / "screenshot.jpg"), shown);
  }
}

}  // namespace
}  // namespace zo
