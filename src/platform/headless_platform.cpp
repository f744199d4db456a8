#include "platform/headless_platform.h"

#include "platform/image.h"

namespace zo {

HeadlessPlatform::HeadlessPlatform(std::string folder, InputScript script)
    : folder_(std::move(folder)), feed_{std::move(script), 0, {}} {
  FeedScriptEvents(feed_, presents_, pending_);  // the events of present 0 come before the first frame
}

void HeadlessPlatform::OpenDisplay(const DisplayRequest& request) { display_ = request; }

void HeadlessPlatform::CloseDisplay() {}

void HeadlessPlatform::Show(const Picture& /*picture*/, bool /*waitForVerticalBlank*/) {
  ++presents_;
  FeedScriptEvents(feed_, presents_, pending_);
}

void HeadlessPlatform::TakeEvents(std::vector<InputEvent>& out) {
  out.insert(out.end(), pending_.begin(), pending_.end());
  pending_.clear();
}

void HeadlessPlatform::EnumerateJoysticks() { joystickAttached_ = feed_.script.usesJoystick; }

bool HeadlessPlatform::ReadJoystick(JoystickReading& out) {
  if (!joystickAttached_) return false;
  out = feed_.joystick;
  return true;
}

int HeadlessPlatform::LoadSound(std::string_view name, std::span<const std::uint8_t> wav, bool loop) {
  return AddModelSound(channels_, name, DecodeWav(wav), loop);
}

int HeadlessPlatform::PlaySound(int sound, int channel) { return PlayOnModel(channels_, sound, channel, clock_); }

int HeadlessPlatform::ReserveChannel() { return ReserveModelChannel(channels_); }

void HeadlessPlatform::StopChannel(int channel) { StopModelChannel(channels_, channel); }

}  // namespace zo
