/*
 * Writes a rectangle of a picture as a JPEG, using libjpeg, into a replacement file. WriteJpeg
 * allocates the one-row buffer and opens the pending file. EncodeJpeg then runs the compressor,
 * with library errors turned into a longjmp back to its setjmp. The result decides whether the
 * pending file is committed or abandoned. The vector and the PendingFile live in WriteJpeg,
 * outside the longjmp frame, so their destructors run normally.
 */
#include "platform/image/jpeg_writer.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "platform/image/picture_rows.h"
#include "base/replace_file.h"

namespace zo {

namespace {

struct JpegJob {
  std::FILE* file;
  const Picture* picture;
  int x, y, width, height;
  std::uint8_t* row;  // room for one row of RGB
};

struct QuietErrors {
  jpeg_error_mgr manager;  // first, so the library's pointer is also ours
  std::jmp_buf escape;
};

void LeaveOnError(j_common_ptr info) {
  // Replaces libjpeg's default error_exit, which ends the process; control returns instead to
  // EncodeJpeg's setjmp with the value 1.
  std::longjmp(reinterpret_cast<QuietErrors*>(info->err)->escape, 1);
}
void IgnoreMessage(j_common_ptr) {}

// Plain C-style on purpose: a libjpeg error longjmps back into this frame, so
// nothing here may own a destructor.
bool EncodeJpeg(const JpegJob& job) {
  jpeg_compress_struct info{};
  QuietErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = LeaveOnError;
  // Warning and trace messages are dropped instead of being printed.
  errors.manager.output_message = IgnoreMessage;
  // Nonzero only when LeaveOnError jumps back. jpeg_destroy_compress then releases what the
  // library had set up.
  if (setjmp(errors.escape)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, job.file);
  info.image_width = static_cast<JDIMENSION>(job.width);
  info.image_height = static_cast<JDIMENSION>(job.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 75, TRUE);
  jpeg_start_compress(&info, TRUE);
  // The same row buffer is refilled for every scanline, so the memory used is one row of width * 3
  // bytes.
  JSAMPROW rows[1] = {job.row};
  for (int row = 0; row < job.height; ++row) {
    CopyPictureRow(*job.picture, job.x, job.y, job.width, row, false, job.row);
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

bool WriteJpeg(const std::string& path, const Picture& picture, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  // Three bytes per pixel, matching input_components 3 and CopyPictureRow called without alpha.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  PendingFile pending;
  if (!BeginReplace(path, pending)) return false;
  const JpegJob job{pending.stream, &picture, x, y, width, height, row.data()};
  if (!EncodeJpeg(job)) {
    AbandonReplace(pending);
    return false;
  }
  return FinishReplace(pending);
}

}  // namespace zo
