// The headless runner: the shared program over the scripted platform, with a
// trace of every present and pictures of chosen presents.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "assets/assets.h"
#include "display/png_writer.h"
#include "platform/headless_platform.h"
#include "platform/keys.h"
#include "shell/program.h"
#include "shell/runner_options.h"
#include "shell/trace.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "zenthopulas-sim: %s\n", message.c_str());
  return 2;
}

int DumpAssets(const std::string& dir) {
  zo::AssetRegistry registry;
  zo::RegisterEmbeddedFiles(registry);
  for (const zo::EmbeddedFile& file : registry.files) {
    const std::filesystem::path path = std::filesystem::path(dir) / std::string(file.name);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    if (!out) return Fail("cannot write " + path.string());
  }
  return 0;
}

struct TraceFile {
  std::FILE* file = nullptr;
  bool owned = false;
  ~TraceFile() {
    if (file) std::fflush(file);
    if (owned && file) std::fclose(file);
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = zo::ParseRunnerOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) return Fail(error);
  if (!options->dumpAssets.empty()) return DumpAssets(options->dumpAssets);

  zo::InputScript script;
  if (!options->input.empty()) {
    std::ifstream in(options->input, std::ios::binary);
    if (!in) return Fail("cannot read input script " + options->input);
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = zo::ParseInputScript(text.str(), error);
    if (!parsed) return Fail(error);
    script = std::move(*parsed);
  }

  TraceFile trace;
  if (options->trace == "-") {
    trace.file = stdout;
  } else if (!options->trace.empty()) {
    trace.file = std::fopen(options->trace.c_str(), "wb");
    if (!trace.file) return Fail("cannot write trace " + options->trace);
    trace.owned = true;
  }

  // Nothing can show the pictures when none is asked for and no F10 takes a
  // screenshot: the drawing itself is skipped, while every draw call and all
  // of the logic still run.
  const bool picturesShown =
      !options->pngAt.empty() || std::any_of(script.events.begin(), script.events.end(), [](const zo::ScriptEvent& e) {
        return e.key == zo::kKeyF10 && (e.action == zo::ScriptAction::KeyDown || e.action == zo::ScriptAction::KeyTap);
      });

  zo::HeadlessPlatform platform(options->dir, std::move(script));
  auto program = std::make_unique<zo::Program>(platform);
  program->canvas.drawingOff = !picturesShown;
  const std::string pngDir = options->pngDir.empty() ? options->dir : options->pngDir;
  bool framesReached = false;
  program->afterPresent = [&](zo::Program& p) {
    const long long present = platform.Presents();
    const auto sounds = platform.TakeSoundStarts();
    const auto stops = platform.TakeChannelStops();
    if (trace.file) {
      const std::string line = zo::TraceLine(p, present, platform.Ticks(), sounds, stops);
      std::fwrite(line.data(), 1, line.size(), trace.file);
      std::fputc('\n', trace.file);
    }
    if (options->pngAt.count(present)) {
      const zo::Picture& picture = p.canvas.picture;
      zo::WritePng(pngDir + "/frame-" + std::to_string(present) + ".png", picture, 0, 0, picture.width,
                   picture.height, false);
    }
    if (present >= options->frames) {
      framesReached = true;
      throw zo::ProgramEnd{0};
    }
  };
  const int status = zo::RunProgram(*program);
  if (!framesReached && trace.file) std::fprintf(trace.file, "{\"exit\":%d}\n", status);
  return status;
}
