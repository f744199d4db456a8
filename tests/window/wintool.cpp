// A small X11 and picture helper for the real-window tests: grabs the
// screen, reports a window's drawing area, sends the close request a window
// manager sends, compares picture regions and measures disk-audio output.
//
//   zo_wintool grab OUT.png
//   zo_wintool area WINDOW                 prints "X Y W H" of the drawing area
//   zo_wintool close WINDOW                sends WM_DELETE_WINDOW
//   zo_wintool compare [options] A AX AY B BX BY W H SCALE
//       compares the W x H region of A at (AX, AY) with B at (BX, BY), where
//       each pixel of A covers a SCALE x SCALE block of B. A or B ":root" is
//       a fresh grab of the screen. Options:
//         --exclude X Y W H   skip a rectangle of A (repeatable)
//         --bright T          only A's pixels with every channel >= T count,
//                             and B need only be as bright there
//         --until SECONDS     grab again until it matches or time runs out
//   zo_wintool solid [--until SECONDS] A X Y W H R G B
//   zo_wintool count A X Y W H RLO RHI GLO GHI BLO BHI
//       prints "N MINX MINY MAXX MAXY" of the pixels within the colour box
//   zo_wintool audio FILE FROM TO          16-bit stereo samples at 44100 Hz:
//       prints "peak P silence_ms S", S the longest all-zero run in the bytes
//       FROM .. TO (clamped to the file)
//
// The game's trace and recording are read by trace_query.py.
//
// Exit status 0 on success or a match, 1 on a mismatch, 2 on a usage error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<Rgb> data;
  const Rgb& At(int x, int y) const { return data[static_cast<std::size_t>(y) * width + x]; }
};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr, "zo_wintool: %s\n", why);
  std::exit(2);
}

int Number(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 0);
  if (end == text || *end != '\0') Usage("not a number");
  return static_cast<int>(value);
}

Display* OpenX() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) Usage("cannot open the X display");
  return display;
}

unsigned Shift(unsigned long mask) {
  unsigned shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

bool GrabRoot(Pixels& out) {
  Display* display = OpenX();
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, root, &attributes);
  XImage* image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (image == nullptr) {
    XCloseDisplay(display);
    return false;
  }
  const unsigned rs = Shift(image->red_mask), gs = Shift(image->green_mask), bs = Shift(image->blue_mask);
  out.width = attributes.width;
  out.height = attributes.height;
  out.data.assign(static_cast<std::size_t>(out.width) * out.height, Rgb{});
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      out.data[static_cast<std::size_t>(y) * out.width + x] =
          Rgb{static_cast<std::uint8_t>((p & image->red_mask) >> rs),
              static_cast<std::uint8_t>((p & image->green_mask) >> gs),
              static_cast<std::uint8_t>((p & image->blue_mask) >> bs)};
    }
  }
  XDestroyImage(image);
  XCloseDisplay(display);
  return true;
}

bool ReadPng(const std::string& path, Pixels& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.data.assign(static_cast<std::size_t>(out.width) * out.height, Rgb{});
  const bool ok = png_image_finish_read(&image, nullptr, out.data.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

bool WritePng(const std::string& path, const Pixels& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(pixels.width);
  image.height = static_cast<png_uint_32>(pixels.height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, pixels.data.data(), 0, nullptr) != 0;
}

// A picture named on the command line: a PNG file, or the screen.
bool Load(const std::string& name, Pixels& out) {
  if (name == ":root") return GrabRoot(out);
  return ReadPng(name, out);
}

bool Inside(const Pixels& p, int x, int y) { return x >= 0 && y >= 0 && x < p.width && y < p.height; }

struct Comparison {
  Rect regionA;
  int bx = 0, by = 0, scale = 1;
  int bright = -1;  // -1: exact comparison
  std::vector<Rect> excluded;
};

bool Bright(const Rgb& c, int threshold) { return c.r >= threshold && c.g >= threshold && c.b >= threshold; }

// Counts A's pixels in the region whose block in B differs; prints the first few.
long CountDifferences(const Pixels& a, const Pixels& b, const Comparison& c, long& compared, bool report) {
  long differing = 0;
  compared = 0;
  const Rect& r = c.regionA;
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) {
      bool skip = false;
      for (const Rect& e : c.excluded) skip = skip || e.Holds(x, y);
      if (skip) continue;
      if (!Inside(a, x, y)) {
        ++differing;
        continue;
      }
      const Rgb& pa = a.At(x, y);
      if (c.bright >= 0 && !Bright(pa, c.bright)) continue;
      ++compared;
      bool same = true;
      int badX = 0, badY = 0;
      for (int dy = 0; dy < c.scale && same; ++dy) {
        for (int dx = 0; dx < c.scale && same; ++dx) {
          const int qx = c.bx + (x - r.x) * c.scale + dx;
          const int qy = c.by + (y - r.y) * c.scale + dy;
          if (!Inside(b, qx, qy)) {
            same = false;
          } else {
            const Rgb& pb = b.At(qx, qy);
            same = c.bright >= 0 ? Bright(pb, c.bright) : (pa.r == pb.r && pa.g == pb.g && pa.b == pb.b);
          }
          badX = qx;
          badY = qy;
        }
      }
      if (!same) {
        if (report && differing < 5) {
          const Rgb pb = Inside(b, badX, badY) ? b.At(badX, badY) : Rgb{};
          std::printf("  A(%d,%d)=%d,%d,%d  B(%d,%d)=%d,%d,%d\n", x, y, pa.r, pa.g, pa.b, badX, badY, pb.r,
                      pb.g, pb.b);
        }
        ++differing;
      }
    }
  }
  return differing;
}

using Clock = std::chrono::steady_clock;

// Runs `attempt` until it succeeds or `seconds` have passed; returns its last result.
template <typename Attempt>
bool Retry(double seconds, Attempt attempt) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    const bool last = Clock::now() >= end;
    if (attempt(last)) return true;
    if (last) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

int CompareCommand(int argc, char** argv) {
  Comparison c;
  double until = 0.0;
  int i = 0;
  while (i < argc && std::strncmp(argv[i], "--", 2) == 0) {
    const std::string option = argv[i];
    if (option == "--exclude" && i + 4 < argc) {
      c.excluded.push_back(Rect{Number(argv[i + 1]), Number(argv[i + 2]), Number(argv[i + 3]), Number(argv[i + 4])});
      i += 5;
    } else if (option == "--bright" && i + 1 < argc) {
      c.bright = Number(argv[i + 1]);
      i += 2;
    } else if (option == "--until" && i + 1 < argc) {
      until = std::atof(argv[i + 1]);
      i += 2;
    } else {
      Usage("compare: unknown option");
    }
  }
  if (argc - i != 9) Usage("compare needs A AX AY B BX BY W H SCALE");
  const std::string nameA = argv[i], nameB = argv[i + 3];
  c.regionA = Rect{Number(argv[i + 1]), Number(argv[i + 2]), Number(argv[i + 6]), Number(argv[i + 7])};
  c.bx = Number(argv[i + 4]);
  c.by = Number(argv[i + 5]);
  c.scale = Number(argv[i + 8]);
  if (c.scale < 1) Usage("compare: scale below 1");
  Pixels a, b;
  long differing = 0, compared = 0;
  const bool matched = Retry(until, [&](bool last) {
    if (!Load(nameA, a) || !Load(nameB, b)) {
      if (last) std::printf("cannot read %s or %s\n", nameA.c_str(), nameB.c_str());
      return false;
    }
    differing = CountDifferences(a, b, c, compared, last);
    return differing == 0 && compared > 0;
  });
  std::printf("%ld of %ld pixels differ\n", differing, compared);
  return matched ? 0 : 1;
}

int SolidCommand(int argc, char** argv) {
  double until = 0.0;
  int i = 0;
  if (argc > 1 && std::string(argv[0]) == "--until") {
    until = std::atof(argv[1]);
    i = 2;
  }
  if (argc - i != 8) Usage("solid needs A X Y W H R G B");
  const Rect r{Number(argv[i + 1]), Number(argv[i + 2]), Number(argv[i + 3]), Number(argv[i + 4])};
  const Rgb colour{static_cast<std::uint8_t>(Number(argv[i + 5])), static_cast<std::uint8_t>(Number(argv[i + 6])),
                   static_cast<std::uint8_t>(Number(argv[i + 7]))};
  long other = 0;
  const bool matched = Retry(until, [&](bool) {
    Pixels p;
    if (!Load(argv[i], p)) return false;
    other = 0;
    for (int y = r.y; y < r.y + r.h; ++y) {
      for (int x = r.x; x < r.x + r.w; ++x) {
        if (!Inside(p, x, y)) {
          ++other;
          continue;
        }
        const Rgb& q = p.At(x, y);
        if (q.r != colour.r || q.g != colour.g || q.b != colour.b) ++other;
      }
    }
    return other == 0;
  });
  std::printf("%ld pixels of another colour\n", other);
  return matched ? 0 : 1;
}

int CountCommand(int argc, char** argv) {
  if (argc != 11) Usage("count needs A X Y W H RLO RHI GLO GHI BLO BHI");
  Pixels p;
  if (!Load(argv[0], p)) Usage("count: cannot read the picture");
  int v[10];
  for (int k = 0; k < 10; ++k) v[k] = Number(argv[k + 1]);
  long n = 0;
  int minX = -1, minY = -1, maxX = -1, maxY = -1;
  for (int y = v[1]; y < v[1] + v[3]; ++y) {
    for (int x = v[0]; x < v[0] + v[2]; ++x) {
      if (!Inside(p, x, y)) continue;
      const Rgb& q = p.At(x, y);
      if (q.r < v[4] || q.r > v[5] || q.g < v[6] || q.g > v[7] || q.b < v[8] || q.b > v[9]) continue;
      if (n == 0 || x < minX) minX = x;
      if (n == 0 || y < minY) minY = y;
      if (n == 0 || x > maxX) maxX = x;
      if (n == 0 || y > maxY) maxY = y;
      ++n;
    }
  }
  std::printf("%ld %d %d %d %d\n", n, minX, minY, maxX, maxY);
  return 0;
}

int AudioCommand(int argc, char** argv) {
  if (argc != 3) Usage("audio needs FILE FROM TO");
  std::ifstream file(argv[0], std::ios::binary);
  if (!file) Usage("audio: cannot read the file");
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  constexpr long kFrameBytes = 4;  // two 16-bit channels
  long from = std::max(0, Number(argv[1])) / kFrameBytes * kFrameBytes;
  long to = std::min<long>(static_cast<long>(bytes.size()), Number(argv[2])) / kFrameBytes * kFrameBytes;
  int peak = 0;
  long run = 0, longest = 0;
  for (long at = from; at < to; at += kFrameBytes) {
    bool silent = true;
    for (int channel = 0; channel < 2; ++channel) {
      const auto lo = static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(at + 2 * channel)]);
      const auto hi = static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(at + 2 * channel + 1)]);
      const int sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
      peak = std::max(peak, std::abs(sample));
      silent = silent && sample == 0;
    }
    run = silent ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  std::printf("peak %d silence_ms %ld frames %ld\n", peak, longest * 1000 / 44100, to > from ? (to - from) / 4 : 0);
  return 0;
}

Window WindowArgument(const char* text) { return static_cast<Window>(std::strtoul(text, nullptr, 0)); }

int AreaCommand(int argc, char** argv) {
  if (argc != 1) Usage("area needs WINDOW");
  Display* display = OpenX();
  const Window window = WindowArgument(argv[0]);
  XWindowAttributes attributes{};
  int x = 0, y = 0;
  Window child = 0;
  if (XGetWindowAttributes(display, window, &attributes) == 0 ||
      XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) == 0) {
    XCloseDisplay(display);
    return 1;
  }
  std::printf("%d %d %d %d\n", x, y, attributes.width, attributes.height);
  XCloseDisplay(display);
  return 0;
}

int CloseCommand(int argc, char** argv) {
  if (argc != 1) Usage("close needs WINDOW");
  Display* display = OpenX();
  const Window window = WindowArgument(argv[0]);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return sent != 0 ? 0 : 1;
}

int GrabCommand(int argc, char** argv) {
  if (argc != 1) Usage("grab needs OUT.png");
  Pixels p;
  if (!GrabRoot(p) || !WritePng(argv[0], p)) return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) Usage("no command");
  const std::string command = argv[1];
  argc -= 2;
  argv += 2;
  if (command == "grab") return GrabCommand(argc, argv);
  if (command == "area") return AreaCommand(argc, argv);
  if (command == "close") return CloseCommand(argc, argv);
  if (command == "compare") return CompareCommand(argc, argv);
  if (command == "solid") return SolidCommand(argc, argv);
  if (command == "count") return CountCommand(argc, argv);
  if (command == "audio") return AudioCommand(argc, argv);
  Usage("unknown command");
}
