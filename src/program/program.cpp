/*
 * Brings the program up and ends it. StartUp fills the registry, joysticks, images and sounds,
 * reads or creates zo.cfg before the screen is initialised and zo.dat after it, then sets the
 * canvas line width, blending and alpha. The two end functions throw ProgramEnd with status 0 or
 * 255.
 */
#include "program/program.h"

#include <cstdio>

#include "display/render.h"
#include "platform/platform.h"
#include "program/settings_files.h"

namespace zo {

void StartUp(Program& program, StartFiles files) {
  Platform& platform = program.platform;
  program.files.folder = platform.DataFolder();
  RegisterEmbeddedFiles(program.registry);
  platform.EnumerateJoysticks();
  LoadImages(program.assets, program.registry);
  for (int id = 0; id < kSoundCount; ++id) {
    const std::string_view name = SoundName(static_cast<SoundId>(id));
    // Only the UFO sound is loaded as a looping sound.
    program.assets.sounds[id] = program.sound.Load(name, FindEmbeddedFile(program.registry, name), id == kSndUfo);
  }
  // zo.cfg is read before Initialise because reading it sets the screen's SDepth and Scale; when
  // it is created instead, the depth and scale already in place are written.
  if (files == StartFiles::ReadOrCreate) ReadOrCreateSettingsFile(program);
  program.screen.Initialise(program);
  if (files == StartFiles::ReadOrCreate) ReadOrCreateHiScoreFile(program);
  SetLineWidth(program.canvas, 2.0f);
  SetBlendMode(program.canvas, BlendMode::Alpha);
  SetAlpha(program.canvas, program.settings.drawAlpha);
  platform.HideMousePointer();
}

void EndAtOnce() { throw ProgramEnd{0}; }

void EndWithFileError(const char* message) {
  // The message goes out as given, with no line end, and is flushed before the throw unwinds.
  std::fputs(message, stderr);
  std::fflush(stderr);
  throw ProgramEnd{255};
}

}  // namespace zo
