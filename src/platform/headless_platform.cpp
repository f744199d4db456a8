#include "platform/headless_platform.h"

#include "platform/image.h"

namespace zo {

namespace {

// As many mixing channels as the SDL platform allocates.
constexpr int kChannelCount = 32;

}  // namespace

HeadlessPlatform::HeadlessPlatform(std::string folder, InputScript script)
    : folder_(std::move(folder)), script_(std::move(script)), channels_(kChannelCount) {
  QueueScriptEvents();  // the events of present 0 come before the first frame
}

void HeadlessPlatform::OpenDisplay(const DisplayRequest& request) { display_ = request; }

void HeadlessPlatform::CloseDisplay() {}

void HeadlessPlatform::Show(const Picture& /*picture*/, bool /*waitForVerticalBlank*/) {
  ++presents_;
  QueueScriptEvents();
}

void HeadlessPlatform::QueueScriptEvents() {
  while (nextScriptEvent_ < script_.events.size() && script_.events[nextScriptEvent_].present <= presents_) {
    const ScriptEvent& e = script_.events[nextScriptEvent_++];
    switch (e.action) {
      case ScriptAction::KeyDown: pending_.push_back({EventType::KeyDown, e.key, false}); break;
      case ScriptAction::KeyUp: pending_.push_back({EventType::KeyUp, e.key, false}); break;
      case ScriptAction::KeyTap:
        pending_.push_back({EventType::KeyDown, e.key, false});
        pending_.push_back({EventType::KeyUp, e.key, false});
        break;
      case ScriptAction::FocusLost: pending_.push_back({EventType::FocusLost, 0, false}); break;
      case ScriptAction::FocusGained: pending_.push_back({EventType::FocusGained, 0, false}); break;
      case ScriptAction::Close: pending_.push_back({EventType::CloseRequest, 0, false}); break;
      case ScriptAction::JoyDown: joystick_.buttons |= 1u << e.button; break;
      case ScriptAction::JoyUp: joystick_.buttons &= ~(1u << e.button); break;
      case ScriptAction::JoyX: joystick_.x = e.value; break;
      case ScriptAction::JoyY: joystick_.y = e.value; break;
    }
  }
}

void HeadlessPlatform::TakeEvents(std::vector<InputEvent>& out) {
  out.insert(out.end(), pending_.begin(), pending_.end());
  pending_.clear();
}

void HeadlessPlatform::EnumerateJoysticks() { joystickAttached_ = script_.usesJoystick; }

bool HeadlessPlatform::ReadJoystick(JoystickReading& out) {
  if (!joystickAttached_) return false;
  out = joystick_;
  return true;
}

int HeadlessPlatform::LoadSound(std::string_view name, std::span<const std::uint8_t> wav, bool loop) {
  LoadedSound sound{std::string(name), 0, loop};
  if (const auto decoded = DecodeWav(wav); decoded && decoded->rate > 0) {
    sound.lengthMs = (static_cast<std::uint64_t>(decoded->sampleCount) * 1000 + decoded->rate - 1) / decoded->rate;
  }
  sounds_.push_back(std::move(sound));
  return static_cast<int>(sounds_.size()) - 1;
}

bool HeadlessPlatform::ChannelBusy(const Channel& channel) const {
  return channel.looping || channel.busyUntil > clock_;
}

int HeadlessPlatform::PlaySound(int sound, int channel) {
  if (sound < 0 || sound >= static_cast<int>(sounds_.size())) return -1;
  if (channel < 0) {
    for (int c = 0; c < kChannelCount; ++c) {
      if (!channels_[c].reserved && !ChannelBusy(channels_[c])) {
        channel = c;
        break;
      }
    }
    if (channel < 0) return -1;
  } else if (channel >= kChannelCount) {
    return -1;
  }
  const LoadedSound& s = sounds_[sound];
  channels_[channel].looping = s.loop;
  channels_[channel].busyUntil = clock_ + s.lengthMs;
  started_.push_back({s.name, channel});
  return channel;
}

int HeadlessPlatform::ReserveChannel() {
  channels_[0].reserved = true;
  return 0;
}

void HeadlessPlatform::StopChannel(int channel) {
  if (channel < 0 || channel >= kChannelCount) return;
  channels_[channel].looping = false;
  channels_[channel].busyUntil = 0;
  stopped_.push_back(channel);
}

}  // namespace zo
