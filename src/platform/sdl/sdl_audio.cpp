#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#ifndef _WIN32
#include <alsa/asoundlib.h>
#endif

#include <cstdio>

namespace zo {
namespace {

constexpr int kFrequency = 44100;
constexpr int kOutputChannels = 2;
constexpr int kChunkSize = 1024;

// ALSA's reports while SDL looks for a sound device: on a machine without
// one they are eight lines about its configuration files, said in one line
// of our own instead.
#ifndef _WIN32
void IgnoreAlsaReport(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
                      const char* /*format*/, ...) {}
#endif

// Windows has no ALSA: there is nothing to quiet there.
void QuietAlsa([[maybe_unused]] bool quiet) {
#ifndef _WIN32
  snd_lib_error_set_handler(quiet ? IgnoreAlsaReport : nullptr);
#endif
}

}  // namespace

void OpenSdlAudio(SdlAudio& audio) {
  CloseSdlAudio(audio);
  // SDL loads the same ALSA library; its own reports are kept as they are
  // once the device is open.
  QuietAlsa(true);
  const bool opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 &&
                      Mix_OpenAudio(kFrequency, AUDIO_S16SYS, kOutputChannels, kChunkSize) == 0;
  QuietAlsa(false);
  if (!opened) {
    std::fprintf(stderr, "zenthopulas: no sound device could be opened (%s); playing without sound\n", SDL_GetError());
    return;
  }
  audio.open = true;
  audio.channels = Mix_AllocateChannels(kSoundChannels);
  // Every sound is made close to full scale: at half volume two of them can
  // overlap without clipping.
  Mix_Volume(-1, MIX_MAX_VOLUME / 2);
}

void CloseSdlAudio(SdlAudio& audio) {
  if (audio.open) Mix_HaltChannel(-1);
  for (SdlSound& sound : audio.sounds) {
    if (sound.chunk != nullptr) Mix_FreeChunk(sound.chunk);
  }
  if (audio.open) Mix_CloseAudio();
  audio = SdlAudio{};
}

int LoadSdlSound(SdlAudio& audio, std::span<const std::uint8_t> wav, bool loop) {
  SdlSound sound{nullptr, loop};
  if (audio.open && !wav.empty()) {
    SDL_RWops* source = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
    if (source != nullptr) sound.chunk = Mix_LoadWAV_RW(source, 1);
  }
  audio.sounds.push_back(sound);
  return static_cast<int>(audio.sounds.size()) - 1;
}

bool PlaySdlSound(SdlAudio& audio, int sound, int channel) {
  if (!audio.open || sound < 0 || sound >= static_cast<int>(audio.sounds.size())) return false;
  if (channel < 0 || channel >= audio.channels) return false;
  const SdlSound& entry = audio.sounds[static_cast<std::size_t>(sound)];
  if (entry.chunk == nullptr) return false;
  return Mix_PlayChannel(channel, entry.chunk, entry.loop ? -1 : 0) == channel;
}

void StopSdlChannel(SdlAudio& audio, int channel) {
  if (!audio.open || channel < 0 || channel >= audio.channels) return;
  Mix_HaltChannel(channel);
}

}  // namespace zo
