#include "platform/web/web_platform.h"

#include "platform/image/screenshot_files.h"

#include <emscripten.h>

#include <optional>

#include "platform/image/image.h"
#include "platform/web/web_page.h"
#include "platform/web/web_storage.h"

namespace zo {

namespace {

constexpr int kStickDeadZone = 8000;  // of 32767, as the desktop reads a game controller

// A D-pad direction wins; otherwise the stick past its dead zone, scaled as
// a raw joystick axis: (raw + 32768) * 2 / 65535 - 1.
float GamepadAxis(bool negative, bool positive, int stick) {
  if (negative != positive) return negative ? -1.0f : 1.0f;
  if (stick <= kStickDeadZone && stick >= -kStickDeadZone) return 0.0f;
  return static_cast<float>(stick + 32768) * 2.0f / 65535.0f - 1.0f;
}

// 8-bit samples are unsigned, 16-bit ones signed little-endian; channels interleaved.
std::vector<float> PlanarSamples(const DecodedSound& sound) {
  const std::size_t frames = sound.sampleCount;
  const std::size_t channels = static_cast<std::size_t>(sound.channels);
  std::vector<float> out(frames * channels);
  for (std::size_t i = 0; i < frames * channels; ++i) {
    float value = 0.0f;
    if (sound.bitsPerSample == 8) {
      value = (static_cast<float>(sound.data[i]) - 128.0f) / 128.0f;
    } else {
      const auto raw = static_cast<std::int16_t>(sound.data[2 * i] | sound.data[2 * i + 1] << 8);
      value = static_cast<float>(raw) / 32768.0f;
    }
    out[(i % channels) * frames + i / channels] = value;
  }
  return out;
}

}  // namespace

WebPlatform::WebPlatform(std::string folder)
    : folder_(std::move(folder)), start_(web::PageNow()) {}

void WebPlatform::Show(const Picture& picture, bool /*waitForVerticalBlank*/) {
  // A frame that came late had no sleep, and the browser would get no turn
  // to show the last one or to take input until the game caught up: it gets
  // one here, before this frame's picture goes up (and so while the canvas
  // and the trace still show the same present).
  if (!slept_) emscripten_sleep(0);
  slept_ = false;
  PutOnCanvas(picture);
}

void WebPlatform::PutOnCanvas(const Picture& picture) {
  // The canvas takes bytes R, G, B, A: in wasm's little-endian memory, one
  // word A << 24 | B << 16 | G << 8 | R a pixel, written whole.
  rgba_.resize(picture.pixels.size());
  std::uint32_t* out = rgba_.data();
  for (const std::uint32_t p : picture.pixels) {
    // The picture is opaque whatever its alpha bytes say.
    *out++ = 0xFF000000u | (p & 0x0000FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
  }
  web::ShowOnCanvas(reinterpret_cast<const std::uint8_t*>(rgba_.data()), picture.width, picture.height);
}

std::uint64_t WebPlatform::Ticks() {
  const double elapsed = web::PageNow() - start_;
  return elapsed > 0.0 ? static_cast<std::uint64_t>(elapsed) : 0;
}

void WebPlatform::Sleep(std::uint32_t ms) {
  emscripten_sleep(ms);
  slept_ = true;
}

void WebPlatform::TakeEvents(std::vector<InputEvent>& out) {
  for (int packed = web::TakePageEvent(); packed >= 0; packed = web::TakePageEvent()) {
    InputEvent event;
    switch (packed >> 16) {
      case 0: event.type = EventType::KeyDown; break;
      case 1: event.type = EventType::KeyUp; break;
      case 2: event.type = EventType::FocusLost; break;
      default: event.type = EventType::FocusGained; break;
    }
    event.key = packed & 0x1FF;
    event.repeat = (packed & (1 << 12)) != 0;
    out.push_back(event);
  }
}

bool WebPlatform::ReadJoystick(JoystickReading& out) {
  // Browsers show a gamepad only once it has been used, so the first one is
  // looked for at every read rather than once at start-up.
  const std::optional<web::GamepadState> pad = web::ReadGamepad();
  if (!pad) return false;
  out.x = GamepadAxis((pad->dpad & 1u) != 0, (pad->dpad & 2u) != 0, pad->stickX);
  out.y = GamepadAxis((pad->dpad & 4u) != 0, (pad->dpad & 8u) != 0, pad->stickY);
  out.buttons = pad->buttons;
  return true;
}

int WebPlatform::LoadSound(std::string_view /*name*/, std::span<const std::uint8_t> wav, bool loop) {
  const std::optional<DecodedSound> decoded = DecodeWav(wav);
  const int handle = sounds_++;
  if (decoded && decoded->sampleCount > 0) {
    const std::vector<float> samples = PlanarSamples(*decoded);
    web::LoadPageSound(handle, decoded->rate, decoded->channels, samples.data(),
                       static_cast<int>(decoded->sampleCount), loop);
  }
  return handle;
}

void WebPlatform::PlaySound(int sound, int channel) {
  if (sound < 0 || sound >= sounds_ || channel < 0 || channel >= kSoundChannels) return;
  web::PlayPageSound(sound, channel);
}

void WebPlatform::SaveScreenshot(const Picture& picture, const std::string& folder, bool withAlpha) {
  WriteScreenshotFiles(picture, folder, withAlpha);
}

void WebPlatform::FileSaved(const std::string& path) { KeepFileInPage(folder_, path); }

}  // namespace zo
