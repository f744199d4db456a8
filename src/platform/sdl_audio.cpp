/*
 * Wraps SDL_mixer in an SdlAudio value: sounds are loaded into a list indexed by load order and
 * played on numbered mixing channels. When the device does not open, `open` stays false, and
 * plays, stops and reservations do nothing.
 */
#include "platform/sdl_audio.h"

namespace zo {
namespace {

constexpr int kFrequency = 44100;
constexpr int kOutputChannels = 2;
constexpr int kChunkSize = 1024;
constexpr int kMixingChannels = 32;
constexpr int kReservedChannel = 0;  // Mix_ReserveChannels keeps the lowest ones

}  // namespace

void OpenSdlAudio(SdlAudio& audio) {
  CloseSdlAudio(audio);
  // On failure, `audio` stays as CloseSdlAudio left it: closed and empty.
  if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, kOutputChannels, kChunkSize) != 0) return;
  audio.open = true;
  // Keeps the count SDL_mixer actually gives, which bounds the channel checks below.
  audio.channels = Mix_AllocateChannels(kMixingChannels);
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
  // An entry is kept even when decoding fails, so the returned indices follow load order; such a
  // sound simply never plays.
  audio.sounds.push_back(sound);
  return static_cast<int>(audio.sounds.size()) - 1;
}

int PlaySdlSound(SdlAudio& audio, int sound, int channel) {
  if (!audio.open || sound < 0 || sound >= static_cast<int>(audio.sounds.size())) return -1;
  if (channel < -1 || channel >= audio.channels) return -1;
  const SdlSound& entry = audio.sounds[static_cast<std::size_t>(sound)];
  if (entry.chunk == nullptr) return -1;
  return Mix_PlayChannel(channel, entry.chunk, entry.loop ? -1 : 0);
}

int ReserveSdlChannel(SdlAudio& audio) {
  // Reserving one channel keeps channel 0 out of plays on channel -1 (first free); the index is
  // returned even with no device open.
  if (audio.open) Mix_ReserveChannels(1);
  return kReservedChannel;
}

void StopSdlChannel(SdlAudio& audio, int channel) {
  if (!audio.open || channel < 0 || channel >= audio.channels) return;
  Mix_HaltChannel(channel);
}

}  // namespace zo
