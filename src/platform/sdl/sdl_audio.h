#pragma once
// Sound through SDL2_mixer. Without a sound device every call still
// succeeds and nothing is heard.
#include <SDL_mixer.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/platform.h"

namespace zo {

struct SdlSound {
  Mix_Chunk* chunk = nullptr;  // none when silent or the bytes did not decode
  bool loop = false;
};

struct SdlAudio {
  bool open = false;  // a device is playing
  int channels = 0;   // mixing channels allocated
  std::vector<SdlSound> sounds;
};

void OpenSdlAudio(SdlAudio& audio);
// Stops everything, frees the sounds and closes the device.
void CloseSdlAudio(SdlAudio& audio);
// Returns a handle for PlaySdlSound, also when the sound cannot be heard.
int LoadSdlSound(SdlAudio& audio, std::span<const std::uint8_t> wav, bool loop);
// Plays on exactly that channel; false when nothing can be heard.
bool PlaySdlSound(SdlAudio& audio, int sound, int channel);
void StopSdlChannel(SdlAudio& audio, int channel);

}  // namespace zo
