/*
 * Bridges the C++ game and its web page: each EM_JS function runs JavaScript against the page's
 * ZoPage object, and the zo::web functions below give them C++ types. Numbers pass directly, and C
 * strings are read with UTF8ToString. Pixel, sample and file buffers are reached by address
 * through the heap views HEAPU8, HEAP32 and HEAPF32. Strings coming back from the page are fetched
 * in two calls: first a length, then a copy into a buffer sized from it.
 */
#include "platform/web/web_page.h"

#include <emscripten.h>

// The page's side of every call here is listed at the top of web/page.js.

// clang-format off
EM_JS(double, zo_page_now, (), { return performance.now(); });
EM_JS(void, zo_game_kept, (int score, int wave), {
  window.dispatchEvent(new CustomEvent('zo-game-kept', {detail: {score: score, wave: wave}}));
});
EM_JS(void, zo_open_canvas, (int width, int height, int fullScreen), {
  ZoPage.openDisplay(width, height, fullScreen !== 0);
});
// subarray gives a view onto module memory rather than a copy; at 4 bytes per pixel, a 320 x 200
// picture covers 256000 bytes.
EM_JS(void, zo_show, (const void* rgba, int width, int height), {
  ZoPage.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(int, zo_take_event, (), { return ZoPage.takeEvent(); });
// `out` is a byte address, and shifting it right by 2 gives its index in HEAP32; the four ints
// land in the order ReadGamepad reads them back: x, y, D-pad, buttons.
EM_JS(int, zo_read_gamepad, (int* out), {
  const pad = ZoPage.readGamepad();
  if (!pad) return 0;
  HEAP32[out >> 2] = pad.x;
  HEAP32[(out >> 2) + 1] = pad.y;
  HEAP32[(out >> 2) + 2] = pad.dpad;
  HEAP32[(out >> 2) + 3] = pad.buttons;
  return 1;
});
EM_JS(void, zo_load_sound, (int sound, int rate, int channels, const float* samples, int frames, int loop), {
  const data = [];
  for (let c = 0; c < channels; ++c) {
    // Samples are planar: channel c's frames begin c * frames floats after `samples` (with 2
    // channels of 100 frames, channel 1 starts at 100), and slice copies each channel into its own
    // Float32Array.
    const from = (samples >> 2) + c * frames;
    data.push(HEAPF32.slice(from, from + frames));
  }
  ZoPage.loadSound(sound, rate, data, loop !== 0);
});
EM_JS(void, zo_play_sound, (int sound, int channel), { ZoPage.playSound(sound, channel); });
EM_JS(void, zo_stop_channel, (int channel), { ZoPage.stopChannel(channel); });
EM_JS(void, zo_stop_all_sounds, (), { ZoPage.stopAllSounds(); });
EM_JS(int, zo_file_length, (const char* name), {
  const text = ZoPage.readFile(UTF8ToString(name));
  return text === null ? -1 : text.length;
});
// Each UTF-16 code unit of the page's text becomes one byte holding its low 8 bits; no terminating
// zero is written.
EM_JS(void, zo_file_copy, (const char* name, char* out), {
  const text = ZoPage.readFile(UTF8ToString(name)) || "";
  for (let i = 0; i < text.length; ++i) HEAPU8[out + i] = text.charCodeAt(i) & 255;
});
EM_JS(int, zo_file_write, (const char* name, const char* bytes, int length), {
  return ZoPage.writeFile(UTF8ToString(name), HEAPU8.subarray(bytes, bytes + length)) ? 1 : 0;
});
// Unlike zo_show, slice copies the pixels, so the page's screenshot does not depend on the
// module's buffer.
EM_JS(void, zo_screenshot, (const void* rgba, int width, int height), {
  ZoPage.screenshot(HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
});
EM_JS(int, zo_traces, (), { return ZoPage.trace ? 1 : 0; });
EM_JS(int, zo_benches, (), { return ZoPage.bench ? 1 : 0; });
EM_JS(void, zo_report_bench, (const char* json), { ZoPage.benchDone(JSON.parse(UTF8ToString(json))); });
EM_JS(void, zo_show_screen, (const char* name), { ZoPage.screen(UTF8ToString(name)); });
// The length is in UTF-8 bytes, matching what stringToUTF8 writes; it is -1 when the page has no
// replay.
EM_JS(int, zo_replay_length, (), {
  return ZoPage.replayText === null ? -1 : lengthBytesUTF8(ZoPage.replayText);
});
EM_JS(void, zo_replay_copy, (char* out, int size), { stringToUTF8(ZoPage.replayText, out, size); });
EM_JS(int, zo_replay_name_length, (), { return lengthBytesUTF8(ZoPage.replayName); });
EM_JS(void, zo_replay_name_copy, (char* out, int size), { stringToUTF8(ZoPage.replayName, out, size); });
EM_JS(int, zo_game_asked, (), { return ZoPage.gameAsked; });
// `| 0` turns a missing or boolean value into an integer.
EM_JS(int, zo_start_asked, (), { return ZoPage.startAsked | 0; });
EM_JS(void, zo_watching, (int number, int score, int wave), { ZoPage.watching(number, score, wave); });
EM_JS(void, zo_append_trace, (const char* line), { ZoPage.appendTrace(UTF8ToString(line)); });
EM_JS(void, zo_append_input, (const char* line), { ZoPage.appendInput(UTF8ToString(line)); });
EM_JS(void, zo_started, (), { ZoPage.started(); });
EM_JS(void, zo_ended, (), { ZoPage.ended(); });
EM_JS(void, zo_failed, (const char* text), { ZoPage.fail(UTF8ToString(text)); });
EM_JS(int, zo_restart_asked, (), { return ZoPage.restartAsked() ? 1 : 0; });
// clang-format on

namespace zo::web {

namespace {

// A page string of `length` UTF-8 bytes, copied out by `copy` (which writes a terminating zero).
std::string CopyPageText(int length, void (*copy)(char*, int)) {
  // One extra byte makes room for the zero that stringToUTF8 writes: for a length of 5, the buffer
  // is 6 bytes, and resize trims it back to 5.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  copy(text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

double PageNow() { return zo_page_now(); }

void OpenCanvas(int width, int height, bool fullScreen) { zo_open_canvas(width, height, fullScreen ? 1 : 0); }

void ShowOnCanvas(const std::uint8_t* rgba, int width, int height) { zo_show(rgba, width, height); }

int TakePageEvent() { return zo_take_event(); }

std::optional<GamepadState> ReadGamepad() {
  int values[4] = {};
  if (!zo_read_gamepad(values)) return std::nullopt;
  // The D-pad and button bits travel as signed ints and are turned back into unsigned bit sets.
  return GamepadState{values[0], values[1], static_cast<unsigned>(values[2]), static_cast<unsigned>(values[3])};
}

void LoadPageSound(int sound, int rate, int channels, const float* samples, int frames, bool loop) {
  zo_load_sound(sound, rate, channels, samples, frames, loop ? 1 : 0);
}

void PlayPageSound(int sound, int channel) { zo_play_sound(sound, channel); }

void StopPageChannel(int channel) { zo_stop_channel(channel); }

void StopAllPageSounds() { zo_stop_all_sounds(); }

std::optional<std::string> ReadPageFile(const std::string& name) {
  const int length = zo_file_length(name.c_str());
  if (length < 0) return std::nullopt;
  // The buffer is sized from the code-unit count that zo_file_length gave, which is exactly how
  // many bytes zo_file_copy writes.
  std::string bytes(static_cast<std::size_t>(length), '\0');
  zo_file_copy(name.c_str(), bytes.data());
  return bytes;
}

bool WritePageFile(const std::string& name, const std::string& bytes) {
  return zo_file_write(name.c_str(), bytes.data(), static_cast<int>(bytes.size())) != 0;
}

void OfferScreenshot(const std::uint8_t* rgba, int width, int height) { zo_screenshot(rgba, width, height); }

bool PageTraces() { return zo_traces() != 0; }

bool PageBenches() { return zo_benches() != 0; }

void ReportPageBench(const std::string& json) { zo_report_bench(json.c_str()); }

void ShowPageScreen(const char* name) { zo_show_screen(name); }

std::optional<std::string> PageReplayText() {
  const int length = zo_replay_length();
  if (length < 0) return std::nullopt;
  return CopyPageText(length, zo_replay_copy);
}

std::string PageReplayName() { return CopyPageText(zo_replay_name_length(), zo_replay_name_copy); }

int PageGameAsked() { return zo_game_asked(); }

int PageStartAsked() { return zo_start_asked(); }

void AnnounceWatchedGame(int number, int score, int wave) { zo_watching(number, score, wave); }

void AppendTraceLine(const std::string& line) { zo_append_trace(line.c_str()); }

void AppendInputLine(const std::string& line) { zo_append_input(line.c_str()); }

void AnnounceKeptGame(int score, int wave) { zo_game_kept(score, wave); }

void PageStarted() { zo_started(); }

void PageEnded() { zo_ended(); }

void PageFailed(const std::string& text) { zo_failed(text.c_str()); }

bool PageRestartAsked() { return zo_restart_asked() != 0; }

}  // namespace zo::web
