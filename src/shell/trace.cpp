/*
 * Turns the program's state into one JSON line per presented frame and writes those lines to a
 * trace file. WriteTraceLine feeds JsonLine: first the fields every screen shares (the present
 * count, time, screen name, random state, sounds started and stopped, scores, menu, settings and
 * screen geometry), then the fields of the current screen only, with AddGameState covering both
 * the game and game-over screens. The caller's string is reused from one present to the next, so
 * it keeps its allocation. TraceFile writes each line with a newline. It keeps a failure flag that
 * stays set once any write fails, and Finish (also run by the destructor) reports that flag.
 */
#include "shell/trace.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "program/program.h"
#include "base/text.h"

namespace zo {

namespace {

// A JSON object written field by field into the caller's text. The text is
// kept longer than what is written and cut to length at the end, so every
// number is written in place.
class JsonLine {
 public:
  // The text is stretched to its full capacity, at least 4096, so the space left from the last
  // present is reused. Everything past used_ is scratch space.
  explicit JsonLine(std::string& text) : text_(text) {
    text_.resize(std::max<std::size_t>(text_.capacity(), 4096));
    // After this brace used_ is 1, which is how Name tells that no field has been written yet.
    Put('{');
  }

  void Int(std::string_view name, long long value) {
    Name(name);
    PutInt(value);
  }
  void Bool(std::string_view name, bool value) {
    Name(name);
    Put(value ? "true" : "false");
  }
  void Real(std::string_view name, float value) {
    Name(name);
    PutReal(value);
  }
  void Text(std::string_view name, std::string_view value) {
    Name(name);
    Put('"');
    Put(value);
    Put('"');
  }
  // A field whose value follows with the writers below.
  void Field(std::string_view name) { Name(name); }

  // Room may reallocate the text, so the pointer comes from it before used_ moves.
  void Put(char c) { *Room(1) = c, ++used_; }
  void Put(std::string_view piece) {
    std::copy(piece.begin(), piece.end(), Room(piece.size()));
    used_ += piece.size();
  }
  // Room reserves kRealChars characters, then to_chars may use all the space up to the end of the
  // text. The end pointer it returns becomes the new length.
  void PutInt(long long value) { Advance(std::to_chars(Room(kRealChars), text_.data() + text_.size(), value).ptr); }
  void PutReal(float value) {
    // Non-finite values in the forms common JSON readers accept.
    if (std::isnan(value)) {
      Put("NaN");
    } else if (std::isinf(value)) {
      Put(value > 0 ? "Infinity" : "-Infinity");
    } else {
      // WriteReal returns the end of what it wrote, which Advance turns into the new length.
      Advance(WriteReal(Room(kRealChars), value));
    }
  }

  void Finish() {
    Put('}');
    // Cutting down to used_ drops the scratch tail and keeps the capacity for the next line.
    text_.resize(used_);
  }

 private:
  void Name(std::string_view name) {
    // Anything past the opening brace means a field came before this one, so a comma is needed.
    if (used_ > 1) Put(',');
    Put('"');
    Put(name);
    Put("\":");
  }
  // Where the next `size` characters go.
  char* Room(std::size_t size) {
    // The text grows to twice what is needed. For example, with used_ 4000 in a 4096 text, a
    // request for 200 resizes it to 8400.
    if (text_.size() - used_ < size) text_.resize(2 * (used_ + size));
    return text_.data() + used_;
  }
  // The end pointer must point into the current buffer, so Advance is called right after the Room
  // call that produced it.
  void Advance(const char* end) { used_ = static_cast<std::size_t>(end - text_.data()); }

  std::string& text_;
  std::size_t used_ = 0;
};

// Writes each sound as a pair [name, channel], for example [["x",1],["y",2]], and writes [] when
// there are none.
void AddSounds(JsonLine& line, const std::vector<SoundStart>& sounds) {
  line.Put('[');
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    if (i > 0) line.Put(',');
    line.Put("[\"");
    line.Put(sounds[i].name);
    line.Put("\",");
    line.PutInt(sounds[i].channel);
    line.Put(']');
  }
  line.Put(']');
}

// Writes a plain array of channel numbers, for example [1,3].
void AddStops(JsonLine& line, const std::vector<int>& stops) {
  line.Put('[');
  for (std::size_t i = 0; i < stops.size(); ++i) {
    if (i > 0) line.Put(',');
    line.PutInt(stops[i]);
  }
  line.Put(']');
}

// "[[a,b,...],...]" of the live entries of a list; `values` writes one
// entry's values, separated by commas.
template <typename List, typename Values>
void AddRows(JsonLine& line, const List& list, Values values) {
  line.Put('[');
  bool first = true;
  // ForEach gives no index, so the first flag decides where the commas go.
  list.ForEach([&](const auto& item) {
    if (!first) line.Put(',');
    first = false;
    line.Put('[');
    values(item);
    line.Put(']');
  });
  line.Put(']');
}

void AddGameState(JsonLine& line, const Program& program) {
  const GameState& g = program.game;
  line.Int("lives", g.lives);
  line.Int("nextBonusScore", g.nextBonusScore);
  line.Int("waveNumber", g.waveNumber);
  line.Int("waveTopY", g.waveTopY);
  line.Int("waveClearFrames", g.waveClearFrames);
  line.Real("deathTimer", g.deathTimer);
  line.Real("baseX", g.baseX);
  line.Real("baseY", g.baseY);
  line.Real("baseSpeed", g.baseSpeed);
  line.Bool("playerShotActive", g.playerShotActive);
  line.Int("playerShotX", g.playerShotX);
  line.Int("playerShotY", g.playerShotY);
  line.Int("playerShotSpeed", g.playerShotSpeed);
  line.Int("shotsFired", g.shotsFired);
  line.Int("ufoTriggerShots", g.ufoTriggerShots);
  line.Bool("ufoBonusEligible", g.ufoBonusEligible);
  line.Real("ufoX", g.ufoX);
  line.Real("ufoScoreTimer", g.ufoScoreTimer);
  line.Int("ufoScoreX", g.ufoScoreX);
  line.Int("ufoScoreValue", g.ufoScoreValue);
  line.Int("baseHitState", g.baseHitState);
  line.Bool("invadersLanded", g.invadersLanded);
  line.Int("marchDirection", g.marchDirection);
  line.Int("formationStartX", g.formationStartX);
  line.Real("formationSpeed", g.formationSpeed);
  line.Real("marchInterval", g.marchInterval);
  line.Real("marchTimer", g.marchTimer);
  line.Real("formationDx", g.formationDx);
  line.Real("formationDy", g.formationDy);
  line.Int("marchSoundIndex", g.marchSoundIndex);
  line.Real("stepDownDistance", g.stepDownDistance);
  line.Bool("edgeReached", g.edgeReached);
  line.Int("fireChanceRange", g.fireChanceRange);

  line.Field("invaders");
  // Each invader becomes six values in this order: two reals for x and y, the three integers
  // frame, invtype and dframe, then the real dalpha.
  AddRows(line, program.invaders, [&line](const Invader& i) {
    line.PutReal(i.intInvaderX);
    line.Put(',');
    line.PutReal(i.intInvaderY);
    line.Put(',');
    line.PutInt(i.frame);
    line.Put(',');
    line.PutInt(i.invtype);
    line.Put(',');
    line.PutInt(i.dframe);
    line.Put(',');
    line.PutReal(i.dalpha);
  });
  line.Field("shields");
  AddRows(line, program.shields, [&line](const Shield& s) {
    line.PutReal(s.ShieldX);
    line.Put(',');
    line.PutReal(s.ShieldY);
  });
  line.Field("invaderShots");
  AddRows(line, program.invaderShots, [&line](const InvaderShot& s) {
    line.PutReal(s.ShotX);
    line.Put(',');
    line.PutReal(s.ShotY);
  });
}

}  // namespace

const char* ScreenName(ScreenId id) {
  switch (id) {
    case ScreenId::Title: return "title";
    case ScreenId::Options: return "options";
    case ScreenId::Game: return "game";
    case ScreenId::GameOver: return "gameover";
  }
  // The switch has no default, so a value outside the four enumerators reaches this line and is
  // named "title".
  return "title";
}

void WriteTraceLine(std::string& text, const Program& program, long long present, std::uint64_t ms,
                    const std::vector<SoundStart>& sounds, const std::vector<int>& stops) {
  JsonLine line(text);
  line.Int("present", present);
  line.Int("ms", static_cast<long long>(ms));
  line.Text("screen", ScreenName(program.current));
  line.Int("rng", program.rng.state);
  line.Field("sounds");
  AddSounds(line, sounds);
  line.Field("stops");
  AddStops(line, stops);
  line.Int("score", program.scores.score);
  line.Int("hiScore", program.scores.hiScore);
  line.Int("menuSelection", program.menu.menuSelection);
  line.Int("lastJoyY", program.menu.lastJoyY);
  line.Int("style", program.settings.style);
  line.Int("backdrop", program.settings.backdrop);
  line.Int("colourMode", program.settings.colourMode);
  line.Int("bunkerCount", program.settings.bunkerCount);
  line.Real("drawAlpha", program.settings.drawAlpha);
  const Screen& s = program.screen;
  line.Int("SWidth", s.SWidth);
  line.Int("SHeight", s.SHeight);
  line.Int("DWidth", s.DWidth);
  line.Int("DHeight", s.DHeight);
  line.Int("SDepth", s.SDepth);
  line.Int("RRate", s.RRate);
  line.Real("Scale", s.Scale);
  // Only the current screen's own state follows. GameOver writes the same game fields as Game.
  switch (program.current) {
    case ScreenId::Title:
      line.Real("titlePulseAlpha", program.title.titlePulseAlpha);
      line.Real("titlePulseStep", program.title.titlePulseStep);
      break;
    case ScreenId::Options: {
      const DemoState& d = program.demo;
      line.Real("demoInvaderX", d.demoInvaderX);
      line.Real("demoInvaderStep", d.demoInvaderStep);
      line.Int("demoFrame", d.demoFrame);
      line.Int("demoFrameTimer", d.demoFrameTimer);
      line.Int("demoBaseX", d.demoBaseX);
      line.Int("demoBaseDirection", d.demoBaseDirection);
      break;
    }
    case ScreenId::Game:
    case ScreenId::GameOver:
      AddGameState(line, program);
      break;
  }
  // This must come last: it closes the object and cuts the text to its length.
  line.Finish();
}

// For example, status 3 gives {"exit":3}.
std::string TraceExitLine(int status) { return "{\"exit\":" + std::to_string(status) + "}"; }

// Closes an owned file, but the result of Finish is lost here, so call Finish first to learn
// whether every write succeeded.
TraceFile::~TraceFile() { Finish(); }

bool TraceFile::Open(const std::string& path) {
  if (path == "-") {
    // Standard output is not owned, so Finish flushes it but never closes it.
    file_ = stdout;
    return true;
  }
  file_ = std::fopen(path.c_str(), "wb");
  owned_ = file_ != nullptr;
  // A game's line is some 4 KB: written out 64 KB at a time, not line by line.
  if (owned_) std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
  return owned_;
}

void TraceFile::Line(const std::string& line) {
  // With no file open, lines are dropped, so callers need not check IsOpen first.
  if (!file_) return;
  // A short write or a lost newline sets failed_ but does not stop later lines. Finish reports the
  // flag.
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fputc('\n', file_) == EOF) {
    failed_ = true;
  }
  if (flushEachLine_ && std::fflush(file_) != 0) failed_ = true;
}

void TraceFile::Exit(int status) { Line(TraceExitLine(status)); }

bool TraceFile::Finish() {
  if (file_) {
    // file_ is cleared, so a second Finish, such as the destructor's after an explicit call, does
    // nothing and returns the same result.
    if (std::fflush(file_) != 0) failed_ = true;
    if (owned_ && std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
  }
  return !failed_;
}

}  // namespace zo
