// A long run of the whole program under seeded random input: every key
// (held, tapped, auto-repeated), the joystick's axes and buttons, focus
// changes, the options screen with every option, games started and ended,
// and now and then a quit or a close request, after which the program is
// started again on the same files. After every frame the play invariants
// hold, and the heap is no bigger at the start of a late game than at the
// start of an early one.
//
// 100,000 frames by default; ZO_SOAK_FRAMES=N runs N.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/in_process_run.h"
#include "platform/headless/headless_platform.h"
#include "support/scripted_platform.h"
#include "platform/keys.h"
#include "program/program.h"
#include "shell/run_program.h"
#include "support/sim_run.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZO_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZO_SOAK_ASAN 1
#endif
#endif
#ifdef ZO_SOAK_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace zo {
namespace {

std::size_t HeapInUse() {
#ifdef ZO_SOAK_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;  // small blocks and mapped large ones
#endif
}

// The canvas's buffers, which follow the display's size and keep one
// stretched copy of each backdrop shown since the display was opened: large,
// bounded, and not what this test looks for.
std::size_t CanvasBytes(const Canvas& canvas) {
  std::size_t bytes = (canvas.picture.pixels.capacity() + canvas.texelColumns.capacity()) * 4 +
                      canvas.prepared.capacity() * sizeof(PreparedPicture);
  for (const PreparedPicture& p : canvas.prepared) bytes += p.scaled.pixels.capacity() * 4;
  return bytes;
}

long long SoakFrames() {
  const char* text = std::getenv("ZO_SOAK_FRAMES");
  return text != nullptr ? std::atoll(text) : 100000;
}

constexpr int kKeys[] = {kKeyUp, kKeyDown, kKeyLeft, kKeyRight, kKeySpace, kKeyEnter, kKeyEscape, kKeyF10};

// Weights of the eight keys above on each screen: menus mostly move and
// select; play mostly moves and fires; Escape and F10 are rare everywhere.
constexpr double kTitleWeights[] = {2, 3, 0.2, 0.2, 2, 1, 0.005, 0.005};
constexpr double kOptionsWeights[] = {2, 3, 0.3, 0.3, 4, 1, 0.1, 0.01};
constexpr double kGameWeights[] = {0.3, 0.3, 3, 3, 3, 0.3, 0.004, 0.003};
constexpr double kGameOverWeights[] = {1, 1, 1, 1, 1, 1, 1, 0.1};

struct Soak {
  std::mt19937 random{20261214};
  long long target = 0;
  long long frames = 0;

  // What was seen, to show the run went everywhere it should.
  long long games = 0;
  long long optionsVisits = 0;
  long long restarts = 0;
  long long screenshots = 0;
  std::set<int> styles, backdrops, colourModes, bunkerCounts, depths;
  std::set<float> scales;

  // The game under way.
  ScreenId lastScreen = ScreenId::Title;
  std::int32_t lastScore = 0;
  std::vector<std::size_t> heapAtGameStart;  // of the current program run

  std::string failure;  // the first broken invariant
};

bool Chance(Soak& soak, double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(soak.random) < p; }

int Pick(Soak& soak, const double (&weights)[8]) {
  std::discrete_distribution<int> pick(std::begin(weights), std::end(weights));
  return kKeys[pick(soak.random)];
}

// The joystick moves and presses on its own, regardless of the screen: a
// script for one program run.
InputScript JoystickScript(Soak& soak, long long presents) {
  InputScript script;
  script.usesJoystick = Chance(soak, 0.75);
  if (!script.usesJoystick) return script;
  constexpr ScriptAction kJoystickActions[] = {ScriptAction::JoyX, ScriptAction::JoyY, ScriptAction::JoyDown,
                                               ScriptAction::JoyUp};
  const float positions[] = {-1.0f, -0.5f, -0.0001f, 0.0f, 0.0001f, 0.3f, 1.0f};
  for (long long p = 0; p < presents; ++p) {
    if (!Chance(soak, 1.0 / 60)) continue;
    ScriptEvent e;
    e.present = p;
    e.action = kJoystickActions[std::uniform_int_distribution<int>(0, 3)(soak.random)];
    e.button = std::uniform_int_distribution<int>(0, 2)(soak.random);
    e.value = Chance(soak, 0.5) ? positions[std::uniform_int_distribution<int>(0, 6)(soak.random)]
                                : std::uniform_real_distribution<float>(-1.0f, 1.0f)(soak.random);
    script.events.push_back(e);
  }
  return script;
}

// Keyboard and window events for the next frame, chosen by the screen.
void QueueKeys(Soak& soak, HeadlessPlatform& platform, const Program& program) {
  const ScreenId screen = program.current;
  if (Chance(soak, 1.0 / 4000)) platform.QueueEvent({EventType::FocusLost, 0, false});
  if (Chance(soak, 1.0 / 4000)) platform.QueueEvent({EventType::FocusGained, 0, false});
  if (Chance(soak, 1.0 / 150000)) platform.QueueEvent({EventType::CloseRequest, 0, false});
  if (!Chance(soak, 0.15)) return;
  int key = Pick(soak, screen == ScreenId::Title     ? kTitleWeights
                       : screen == ScreenId::Options ? kOptionsWeights
                       : screen == ScreenId::Game    ? kGameWeights
                                                     : kGameOverWeights);
  // "QUIT" is chosen now and then, not every third time.
  const bool select = key == kKeySpace || key == kKeyEnter;
  if (screen == ScreenId::Title && select && program.menu.menuSelection == 3 && Chance(soak, 0.9)) key = kKeyUp;
  const int action = std::uniform_int_distribution<int>(0, 9)(soak.random);
  if (action < 5) {  // tap
    platform.QueueEvent({EventType::KeyDown, key, false});
    platform.QueueEvent({EventType::KeyUp, key, false});
  } else if (action < 7) {
    platform.QueueEvent({EventType::KeyDown, key, false});
  } else if (action < 8) {
    platform.QueueEvent({EventType::KeyDown, key, true});  // auto-repeat
  } else {
    platform.QueueEvent({EventType::KeyUp, key, false});
  }
}

bool Finite(float value) { return std::isfinite(value); }

// The first broken invariant of this frame, or empty.
std::string BrokenInvariant(Soak& soak, Program& program) {
  const GameState& g = program.game;
  const float reals[] = {program.settings.drawAlpha,
                         program.screen.Scale,
                         program.title.titlePulseAlpha,
                         program.title.titlePulseStep,
                         program.demo.demoInvaderX,
                         program.demo.demoInvaderStep,
                         g.deathTimer,
                         g.baseX,
                         g.baseY,
                         g.baseSpeed,
                         g.ufoX,
                         g.ufoScoreTimer,
                         g.formationSpeed,
                         g.marchInterval,
                         g.marchTimer,
                         g.formationDx,
                         g.formationDy,
                         g.stepDownDistance};
  for (std::size_t i = 0; i < std::size(reals); ++i) {
    if (!Finite(reals[i])) return "real number " + std::to_string(i) + " is not finite";
  }
  bool recordsFinite = true;
  program.invaders.ForEach([&](const Invader& r) {
    recordsFinite = recordsFinite && Finite(r.intInvaderX) && Finite(r.intInvaderY) && Finite(r.dalpha);
  });
  program.invaderShots.ForEach([&](const InvaderShot& r) {
    recordsFinite = recordsFinite && Finite(r.ShotX) && Finite(r.ShotY) && Finite(r.ShotSpeed);
  });
  program.shields.ForEach(
      [&](const Shield& r) { recordsFinite = recordsFinite && Finite(r.ShieldX) && Finite(r.ShieldY); });
  if (!recordsFinite) return "a record holds a real that is not finite";

  if (program.current == ScreenId::Game || program.current == ScreenId::GameOver) {
    if (!(g.baseX >= 10.0f && g.baseX <= 297.0f)) return "base x " + std::to_string(g.baseX) + " outside 10 to 297";
    if (program.shields.Count() > 240) return std::to_string(program.shields.Count()) + " bunker blocks";
    if (program.scores.score < soak.lastScore) {
      return "score fell from " + std::to_string(soak.lastScore) + " to " + std::to_string(program.scores.score);
    }
    soak.lastScore = program.scores.score;
  }
  if (program.current == ScreenId::Game && g.lives < 0) return "lives " + std::to_string(g.lives);
  return {};
}

// A game has just started: the heap, less the canvas, may be no bigger now
// than at the start of the third game of this program run (the first games
// grow the lists to their working sizes).
std::string CheckHeapAtGameStart(Soak& soak, const Program& program) {
  soak.heapAtGameStart.push_back(HeapInUse() - CanvasBytes(program.canvas));
  const auto& heap = soak.heapAtGameStart;
  if (heap.size() < 4) return {};
  const std::size_t allowance = 4096;
  if (heap.back() > heap[2] + allowance) {
    std::ostringstream text;
    text << "heap grew from " << heap[2] << " bytes at the start of game 3 to " << heap.back()
         << " bytes at the start of game " << heap.size();
    return text.str();
  }
  return {};
}

void AfterFrame(Soak& soak, HeadlessPlatform& platform, Program& program) {
  ++soak.frames;
  program.sound.TakeStarts();
  program.sound.TakeStops();
  const ScreenId screen = program.current;
  if (screen != soak.lastScreen) {
    if (screen == ScreenId::Game) {
      ++soak.games;
      soak.lastScore = 0;
      soak.failure = CheckHeapAtGameStart(soak, program);
    }
    if (screen == ScreenId::Options) ++soak.optionsVisits;
    soak.lastScreen = screen;
  }
  if (soak.failure.empty()) soak.failure = BrokenInvariant(soak, program);
  if (!soak.failure.empty()) throw ProgramEnd{-2};

  soak.styles.insert(program.settings.style);
  soak.backdrops.insert(program.settings.backdrop);
  soak.colourModes.insert(program.settings.colourMode);
  soak.bunkerCounts.insert(program.settings.bunkerCount);
  soak.depths.insert(program.screen.SDepth);
  soak.scales.insert(program.screen.Scale);

  if (soak.frames >= soak.target) throw ProgramEnd{-1};
  QueueKeys(soak, platform, program);
}

TEST(Soak, RandomPlayKeepsEveryInvariant) {
  const auto dir = test::FreshFolder("soak");
  Soak soak;
  soak.target = SoakFrames();
  int status = 0;
  while (soak.frames < soak.target) {
    ScriptedPlatform platform(dir.string(), JoystickScript(soak, soak.target - soak.frames));
    auto program = std::make_unique<Program>(platform);
    soak.lastScreen = ScreenId::Title;
    soak.heapAtGameStart.clear();
    soak.heapAtGameStart.reserve(100000);
    program->afterPresent = [&](Program& p) { AfterFrame(soak, platform, p); };
    status = RunProgram(*program);
    if (status != 0) break;  // 0: the program quit by itself, and starts again
    ++soak.restarts;
  }
  const std::string where = "at frame " + std::to_string(soak.frames) + " (" + std::to_string(soak.games) +
                            " games, " + std::to_string(soak.restarts) + " restarts)";
  ASSERT_EQ(soak.failure, "") << where;
  ASSERT_EQ(status, -1) << "the program ended with status " << status << " " << where;
  std::printf("soak: %lld frames, %lld games, %lld visits to the options, %lld restarts\n", soak.frames,
              soak.games, soak.optionsVisits, soak.restarts);

  // The run went everywhere: many games and option visits, and every option
  // took each of its values.
  if (soak.target >= 100000) {
    EXPECT_GE(soak.games, 10);
    EXPECT_GE(soak.optionsVisits, 10);
    EXPECT_EQ(soak.styles, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(soak.backdrops, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(soak.colourModes, (std::set<int>{0, 1}));
    EXPECT_EQ(soak.bunkerCounts, (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(soak.depths, (std::set<int>{0, 16}));
    if (fixedScaleDisplay == 0) {
      EXPECT_EQ(soak.scales, (std::set<float>{1.0f, 2.0f, 2.5f, 3.2f}));
    }
  }
}

}  // namespace
}  // namespace zo
