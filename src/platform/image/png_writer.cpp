/*
 * Encodes a rectangle of a Picture as an 8-bit-per-channel PNG through libpng. WritePng checks the
 * size, allocates a buffer for one row, begins a pending replacement of the target file and
 * bundles all of it into a PngJob for EncodePng. EncodePng writes the header, then fills and
 * writes the rows top to bottom through that single buffer. The pending file is finished only when
 * encoding returned true, and abandoned otherwise.
 */
#include "platform/image/png_writer.h"

#include <png.h>

#include <cstdint>
#include <vector>

#include "platform/image/picture_rows.h"
#include "base/replace_file.h"

namespace zo {

namespace {

struct PngJob {
  std::FILE* file;
  const Picture* picture;
  int x, y, width, height;
  bool withAlpha;
  std::uint8_t* row;  // room for one row
};

// Every libpng error jumps back to the setjmp in EncodePng, which frees both structs and returns
// false; warnings are dropped.
void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

// Plain C-style on purpose: a libpng error longjmps back into this frame, so
// nothing here may own a destructor.
bool EncodePng(const PngJob& job) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, job.file);
  png_set_compression_level(png, 5);
  png_set_IHDR(png, info, static_cast<png_uint_32>(job.width), static_cast<png_uint_32>(job.height), 8,
               job.withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int row = 0; row < job.height; ++row) {
    CopyPictureRow(*job.picture, job.x, job.y, job.width, row, job.withAlpha, job.row);
    png_write_row(png, job.row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const Picture& picture, int x, int y, int width, int height,
              bool withAlpha) {
  if (width <= 0 || height <= 0) return false;
  // Three or four bytes per pixel: a row 320 pixels wide takes 960 bytes, or 1280 with alpha.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * (withAlpha ? 4 : 3));
  PendingFile pending;
  if (!BeginReplace(path, pending)) return false;
  const PngJob job{pending.stream, &picture, x, y, width, height, withAlpha, row.data()};
  if (!EncodePng(job)) {
    AbandonReplace(pending);
    return false;
  }
  return FinishReplace(pending);
}

}  // namespace zo
