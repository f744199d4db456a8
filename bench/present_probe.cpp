// Preloaded (LD_PRELOAD) into a program that shows its frames through SDL2's
// renderer, the game and the floor alike, so that both are measured the same
// way without a change to either. A frame is a present that follows a
// texture upload; for each, the probe notes the monotonic clock as the
// program hands the frame over (what its pacing decides) and again when the
// present has returned (the frame is out), and the process's CPU time by
// then. After ZO_PROBE_FRAMES frames it writes them to ZO_PROBE_OUT, one
// line "frame handed_ns shown_ns cpu_ns" each, and ends the process.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" {
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch);
void SDL_RenderPresent(SDL_Renderer* renderer);
}

namespace {

struct Sample {
  std::int64_t handedNs = 0;
  std::int64_t shownNs = 0;
  std::int64_t cpuNs = 0;
};

std::int64_t Now(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Probe {
  Probe() {
    const char* frames = std::getenv("ZO_PROBE_FRAMES");
    limit = frames != nullptr ? std::atol(frames) : 600;
    const char* out = std::getenv("ZO_PROBE_OUT");
    path = out != nullptr ? out : "present-probe.txt";
    samples.reserve(static_cast<std::size_t>(limit));
  }
  long limit = 600;
  const char* path = nullptr;
  bool uploaded = false;  // a picture went up since the last present
  std::vector<Sample> samples;
};

Probe& TheProbe() {
  static Probe probe;
  return probe;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void WriteAndEnd(const Probe& probe) {
  if (std::FILE* out = std::fopen(probe.path, "w")) {
    for (std::size_t i = 0; i < probe.samples.size(); ++i) {
      const Sample& s = probe.samples[i];
      std::fprintf(out, "%zu %lld %lld %lld\n", i + 1, static_cast<long long>(s.handedNs),
                   static_cast<long long>(s.shownNs), static_cast<long long>(s.cpuNs));
    }
    std::fclose(out);
  }
  _exit(0);
}

}  // namespace

extern "C" int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
  static const auto next = Next<int (*)(SDL_Texture*, const SDL_Rect*, const void*, int)>("SDL_UpdateTexture");
  TheProbe().uploaded = true;
  return next(texture, rect, pixels, pitch);
}

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  static const auto next = Next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  const std::int64_t handed = Now(CLOCK_MONOTONIC);
  next(renderer);
  Probe& probe = TheProbe();
  if (!probe.uploaded) return;
  probe.uploaded = false;
  probe.samples.push_back(Sample{handed, Now(CLOCK_MONOTONIC), Now(CLOCK_PROCESS_CPUTIME_ID)});
  if (static_cast<long>(probe.samples.size()) >= probe.limit) WriteAndEnd(probe);
}
