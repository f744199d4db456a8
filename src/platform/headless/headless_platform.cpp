/*
 * The headless machine's output is bookkeeping only. Show keeps a pointer to the picture and
 * counts presents. TakeEvents hands over the queued messages once. The sound calls record the last
 * sound started on each channel, for ChannelSound to report.
 */
#include "platform/headless/headless_platform.h"

#include "platform/image/screenshot_files.h"

namespace zo {

void HeadlessPlatform::Show(const Picture& picture, bool /*waitForVerticalBlank*/) {
  // Only the address is kept, so LastPicture stays valid only as long as the caller's picture
  // lives.
  shown_ = &picture;
  ++presents_;
}

void HeadlessPlatform::TakeEvents(std::vector<InputEvent>& out) {
  out.insert(out.end(), pending_.begin(), pending_.end());
  pending_.clear();
}

bool HeadlessPlatform::ReadJoystick(JoystickReading& out) {
  if (!joystick_) return false;
  out = *joystick_;
  return true;
}

int HeadlessPlatform::LoadSound(std::string_view /*name*/, std::span<const std::uint8_t> /*wav*/, bool /*loop*/) {
  // Handles are numbered 0, 1, 2 ... in load order, and the bytes are not decoded.
  return loaded_++;
}

void HeadlessPlatform::PlaySound(int sound, int channel) {
  // An out-of-range channel or an unknown handle is ignored rather than recorded.
  if (channel >= 0 && channel < kSoundChannels && sound >= 0 && sound < loaded_) {
    channels_[static_cast<std::size_t>(channel)] = sound;
  }
}

void HeadlessPlatform::StopChannel(int channel) {
  if (channel >= 0 && channel < kSoundChannels) channels_[static_cast<std::size_t>(channel)] = -1;
}

int HeadlessPlatform::ChannelSound(int channel) const {
  return channel >= 0 && channel < kSoundChannels ? channels_[static_cast<std::size_t>(channel)] : -1;
}

void HeadlessPlatform::SaveScreenshot(const Picture& picture, const std::string& folder, bool withAlpha) {
  if (screenshots_) WriteScreenshotFiles(picture, folder, withAlpha);
}

}  // namespace zo
