#include "platform/web_platform.h"

#include <emscripten.h>


#include "platform/image.h"
#include "platform/web_page.h"
#include "platform/web_storage.h"

namespace zo {

namespace {

constexpr int kStickDeadZone = 8000;  // of 32767, as the desktop reads a game controller

void RestartFrameClock(FrameClock& clock, int rate) {
  clock.rate = rate > 0 ? rate : 60;
  clock.period = 1000 / clock.rate;
  clock.remainder = 1000 - clock.period * clock.rate;
  clock.accumulator = 0;
}

void AdvanceFrameClock(FrameClock& clock) {
  clock.ms += static_cast<std::uint64_t>(clock.period);
  clock.accumulator += clock.remainder;
  if (clock.accumulator >= clock.rate) {
    clock.accumulator -= clock.rate;
    clock.ms += 1;
  }
}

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

WebPlatform::WebPlatform(std::string folder, std::optional<InputScript> replay, bool logInput)
    : folder_(std::move(folder)), logInput_(logInput), start_(web::PageNow()) {
  if (replay) {
    replay_.emplace(ScriptFeed{std::move(*replay), 0, {}});
    FeedScriptEvents(*replay_, presents_, pending_);  // the events of present 0 come before the first frame
  }
}

void WebPlatform::OpenDisplay(const DisplayRequest& request) {
  web::OpenCanvas(request.width, request.height, request.depth != 0);
  RestartFrameClock(frameClock_, request.rate);
}

void WebPlatform::Show(const Picture& picture, bool /*waitForVerticalBlank*/) {
  rgba_.resize(picture.pixels.size() * 4);
  std::uint8_t* out = rgba_.data();
  for (const std::uint32_t p : picture.pixels) {
    *out++ = static_cast<std::uint8_t>(p >> 16);
    *out++ = static_cast<std::uint8_t>(p >> 8);
    *out++ = static_cast<std::uint8_t>(p);
    *out++ = 255;  // the picture is opaque whatever its alpha bytes say
  }
  web::ShowOnCanvas(rgba_.data(), picture.width, picture.height);
  ++presents_;
  AdvanceFrameClock(frameClock_);
  if (replay_) FeedScriptEvents(*replay_, presents_, pending_);
}

std::uint64_t WebPlatform::Ticks() {
  const double elapsed = web::PageNow() - start_;
  return elapsed > 0.0 ? static_cast<std::uint64_t>(elapsed) : 0;
}

void WebPlatform::Sleep(std::uint32_t ms) { emscripten_sleep(ms); }

void WebPlatform::TakeEvents(std::vector<InputEvent>& out) {
  for (int packed = web::TakePageEvent(); packed >= 0; packed = web::TakePageEvent()) {
    if (replay_) continue;  // a replay plays its own input only
    InputEvent event;
    switch (packed >> 16) {
      case 0: event.type = EventType::KeyDown; break;
      case 1: event.type = EventType::KeyUp; break;
      case 2: event.type = EventType::FocusLost; break;
      default: event.type = EventType::FocusGained; break;
    }
    event.key = packed & 0x1FF;
    event.repeat = (packed & (1 << 12)) != 0;
    if (logInput_) LogInput(event);
    pending_.push_back(event);
  }
  out.insert(out.end(), pending_.begin(), pending_.end());
  pending_.clear();
}

// Events taken in after present P are written as "P ...": a runner given
// these lines takes them in at the same point of the same frame.
void WebPlatform::LogInput(const InputEvent& event) {
  const std::string present = std::to_string(presents_);
  switch (event.type) {
    case EventType::KeyDown:
    case EventType::KeyUp: {
      const std::string_view name = ScriptKeyName(event.key);
      if (name.empty() || event.repeat) return;  // keys the game never reads, and auto-repeats, which it ignores
      web::AppendInputLine(present + (event.type == EventType::KeyDown ? " down " : " up ") + std::string(name));
      return;
    }
    case EventType::FocusLost: web::AppendInputLine(present + " focus-lost"); return;
    case EventType::FocusGained: web::AppendInputLine(present + " focus-gained"); return;
    case EventType::CloseRequest: return;
  }
}

void WebPlatform::EnumerateJoysticks() { scriptJoystick_ = replay_ && replay_->script.usesJoystick; }

bool WebPlatform::ReadJoystick(JoystickReading& out) {
  if (replay_) {
    if (!scriptJoystick_) return false;
    out = replay_->joystick;
    return true;
  }
  // Browsers show a gamepad only once it has been used, so the first one is
  // looked for at every read rather than once at start-up.
  const std::optional<web::GamepadState> pad = web::ReadGamepad();
  if (!pad) return false;
  out.x = GamepadAxis((pad->dpad & 1u) != 0, (pad->dpad & 2u) != 0, pad->stickX);
  out.y = GamepadAxis((pad->dpad & 4u) != 0, (pad->dpad & 8u) != 0, pad->stickY);
  out.buttons = pad->buttons;
  return true;
}

int WebPlatform::LoadSound(std::string_view name, std::span<const std::uint8_t> wav, bool loop) {
  const std::optional<DecodedSound> decoded = DecodeWav(wav);
  const int handle = AddModelSound(channels_, name, decoded, loop);
  if (decoded && decoded->sampleCount > 0) {
    const std::vector<float> samples = PlanarSamples(*decoded);
    web::LoadPageSound(handle, decoded->rate, decoded->channels, samples.data(),
                       static_cast<int>(decoded->sampleCount), loop);
  }
  return handle;
}

// The channel is chosen on the frame clock, so that a sound gets the same
// channel as in the runner however the browser keeps time.
int WebPlatform::PlaySound(int sound, int channel) {
  const int used = PlayOnModel(channels_, sound, channel, frameClock_.ms);
  if (used >= 0) web::PlayPageSound(sound, used);
  return used;
}

void WebPlatform::StopChannel(int channel) {
  if (StopModelChannel(channels_, channel)) web::StopPageChannel(channel);
}

void WebPlatform::FileSaved(const std::string& path) { KeepFileInPage(path); }

}  // namespace zo
