#pragma once
// The browser build's calls into its page: the canvas, the page's key and
// focus events, the gamepad, WebAudio, localStorage, screenshot downloads
// and the test hooks. Each reaches one member of the page's ZoPage record;
// web/page.js lists them all, with the page's file that holds each.
#include <cstdint>
#include <optional>
#include <string>

namespace zo::web {

double PageNow();  // performance.now(), in milliseconds

void OpenCanvas(int width, int height, bool fullScreen);
// One putImageData of width x height RGBA pixels.
void ShowOnCanvas(const std::uint8_t* rgba, int width, int height);

// The next key or focus event the page has seen, packed as
// type << 16 | repeat << 12 | scancode (type 0 key down, 1 key up, 2 focus
// lost, 3 focus gained); -1 when there is none.
int TakePageEvent();

struct GamepadState {
  int stickX = 0;  // -32767 .. 32767
  int stickY = 0;
  unsigned dpad = 0;     // bits: left, right, up, down
  unsigned buttons = 0;  // bits: buttons 0, 1, 2
};
std::optional<GamepadState> ReadGamepad();

// Samples of one channel after another, each `frames` long.
void LoadPageSound(int sound, int rate, int channels, const float* samples, int frames, bool loop);
void PlayPageSound(int sound, int channel);
void StopPageChannel(int channel);
void StopAllPageSounds();

// A saved file's bytes in localStorage; empty optional when there is none.
std::optional<std::string> ReadPageFile(const std::string& name);
bool WritePageFile(const std::string& name, const std::string& bytes);

// Offers the picture as screenshot.jpg (quality 0.75) and screenshot.png downloads.
void OfferScreenshot(const std::uint8_t* rgba, int width, int height);

bool PageTraces();                            // ?trace
bool PageBenches();                           // ?bench
// The frame-cost figures as one JSON object, shown on the page.
void ReportPageBench(const std::string& json);
// The screen the game shows now, by its trace name: the page offers the
// touch controls that screen reads.
void ShowPageScreen(const char* name);
std::optional<std::string> PageReplayText();  // what ?replay=NAME fetched
std::string PageReplayName();                 // NAME
int PageGameAsked();                          // ?game=N; 0 when not asked
// ?start=N: where the link says the recording's game starts (a claim the
// replay checks); 0 when not given.
int PageStartAsked();
// The game of the recording the page shows: its number, score and wave.
void AnnounceWatchedGame(int number, int score, int wave);
void AppendTraceLine(const std::string& line);
void AppendInputLine(const std::string& line);

// Tells the page a completed game's recording was kept (the event
// "zo-game-kept" with its score and wave).
void AnnounceKeptGame(int score, int wave);

void PageStarted();
// The page shows `text` instead of the game.
void PageFailed(const std::string& text);
void PageEnded();
bool PageRestartAsked();

}  // namespace zo::web
