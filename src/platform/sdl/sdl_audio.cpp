#include "platform/sdl/sdl_audio.h"

namespace zo {
namespace {

constexpr int kFrequency = 44100;
constexpr int kOutputChannels = 2;
constexpr int kChunkSize = 1024;

}  // namespace

void OpenSdlAudio(SdlAudio& audio) {
  CloseSdlAudio(audio);
  if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, kOutputChannels, kChunkSize) != 0) return;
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
