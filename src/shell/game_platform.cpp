/*
 * Forwards display, timing and file calls to the real platform and splits input and sound: input
 * comes from the window (and is recorded) or from the replay source, and each sound call goes to
 * both a channel model and the real device, with the model's answer returned.
 */
#include "shell/game_platform.h"

namespace zo {

void GamePlatform::Presented() {
  if (recorder) recorder->Presented();
  if (replay) replay->Presented();
}

void GamePlatform::TakeEvents(std::vector<InputEvent>& out) {
  if (replay) {
    // During a replay, window events are read into live_ only to pass close requests on; the
    // replay then adds its own.
    live_.clear();
    real_.TakeEvents(live_);
    for (const InputEvent& event : live_) {
      if (event.type == EventType::CloseRequest) out.push_back(event);
    }
    replay->Intake(out);
    return;
  }
  // Only events appended past from are new, so the recorder sees each one once.
  const std::size_t from = out.size();
  real_.TakeEvents(out);
  if (recorder) recorder->Intake(out, from);
}

void GamePlatform::EnumerateJoysticks() {
  if (replay) {
    replay->Enumerate();
  } else {
    real_.EnumerateJoysticks();
  }
}

bool GamePlatform::ReadJoystick(JoystickReading& out) {
  if (replay) return replay->Read(out);
  const bool answered = real_.ReadJoystick(out);
  if (recorder) recorder->Read(answered, out);
  return answered;
}

int GamePlatform::LoadSound(std::string_view name, std::span<const std::uint8_t> wav, bool loop) {
  realSounds_.push_back(real_.LoadSound(name, wav, loop));
  return channels_.Load(name, wav, loop);
}

int GamePlatform::PlaySound(int sound, int channel) {
  const int used = channels_.Play(sound, channel, frameMs ? static_cast<std::uint64_t>(*frameMs) : 0);
  // Without a sound device the real call fails; the game goes on, silently.
  if (used >= 0) real_.PlaySound(realSounds_[static_cast<std::size_t>(sound)], used);
  return used;
}

int GamePlatform::ReserveChannel() {
  real_.ReserveChannel();
  return channels_.Reserve();
}

void GamePlatform::StopChannel(int channel) {
  channels_.Stop(channel);
  real_.StopChannel(channel);
}

}  // namespace zo
