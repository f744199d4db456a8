#include "shell/trace.h"

#include <cmath>
#include <cstdio>

#include "shell/program.h"
#include "shell/text.h"

namespace zo {

namespace {

// A JSON object written field by field into the caller's buffer.
class JsonLine {
 public:
  explicit JsonLine(std::string& text) : text_(text) { text_.assign(1, '{'); }

  void Int(const char* name, long long value) {
    Name(name);
    AppendInteger(text_, value);
  }
  void Bool(const char* name, bool value) {
    Name(name);
    text_ += value ? "true" : "false";
  }
  void Real(const char* name, float value) {
    Name(name);
    AppendJsonReal(text_, value);
  }
  void Text(const char* name, const char* value) {
    Name(name);
    text_ += '"';
    text_ += value;
    text_ += '"';
  }
  // A field whose value the caller appends to the returned text.
  std::string& Field(const char* name) {
    Name(name);
    return text_;
  }
  void Finish() { text_ += '}'; }

  static void AppendJsonReal(std::string& out, float value) {
    // Non-finite values in the forms common JSON readers accept.
    if (std::isnan(value)) {
      out += "NaN";
    } else if (std::isinf(value)) {
      out += value > 0 ? "Infinity" : "-Infinity";
    } else {
      AppendReal(out, value);
    }
  }

 private:
  void Name(const char* name) {
    if (text_.size() > 1) text_ += ',';
    text_ += '"';
    text_ += name;
    text_ += "\":";
  }
  std::string& text_;
};

const char* ScreenName(ScreenId id) {
  switch (id) {
    case ScreenId::Title: return "title";
    case ScreenId::Options: return "options";
    case ScreenId::Game: return "game";
    case ScreenId::GameOver: return "gameover";
  }
  return "title";
}

void AppendSounds(std::string& out, const std::vector<SoundStart>& sounds) {
  out += '[';
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    if (i > 0) out += ',';
    out += "[\"";
    out += sounds[i].name;
    out += "\",";
    AppendInteger(out, sounds[i].channel);
    out += ']';
  }
  out += ']';
}

void AppendStops(std::string& out, const std::vector<int>& stops) {
  out += '[';
  for (std::size_t i = 0; i < stops.size(); ++i) {
    if (i > 0) out += ',';
    AppendInteger(out, stops[i]);
  }
  out += ']';
}

// "[[a,b,...],...]" of the live entries of a list, each entry's values
// appended by `entry` with `Value` in between.
template <typename List, typename Entry>
void AppendRows(std::string& out, const List& list, Entry entry) {
  out += '[';
  bool first = true;
  list.ForEach([&](const auto& item) {
    if (!first) out += ',';
    first = false;
    out += '[';
    entry(item);
    out += ']';
  });
  out += ']';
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

  // The lists' values go straight into the line's text.
  std::string& out = line.Field("invaders");
  const auto real = [&out](float value) { JsonLine::AppendJsonReal(out, value); };
  const auto integer = [&out](long long value) { AppendInteger(out, value); };
  AppendRows(out, program.invaders, [&](const Invader& i) {
    real(i.intInvaderX);
    out += ',';
    real(i.intInvaderY);
    out += ',';
    integer(i.frame);
    out += ',';
    integer(i.invtype);
    out += ',';
    integer(i.dframe);
    out += ',';
    real(i.dalpha);
  });
  line.Field("shields");
  AppendRows(out, program.shields, [&](const Shield& s) {
    real(s.ShieldX);
    out += ',';
    real(s.ShieldY);
  });
  line.Field("invaderShots");
  AppendRows(out, program.invaderShots, [&](const InvaderShot& s) {
    real(s.ShotX);
    out += ',';
    real(s.ShotY);
  });
}

}  // namespace

void WriteTraceLine(std::string& text, const Program& program, long long present, std::uint64_t ms,
                    const std::vector<SoundStart>& sounds, const std::vector<int>& stops) {
  JsonLine line(text);
  line.Int("present", present);
  line.Int("ms", static_cast<long long>(ms));
  line.Text("screen", ScreenName(program.current));
  line.Int("rng", program.rng.state);
  AppendSounds(line.Field("sounds"), sounds);
  AppendStops(line.Field("stops"), stops);
  line.Int("score", program.score);
  line.Int("hiScore", program.hiScore);
  line.Int("menuSelection", program.menuSelection);
  line.Int("lastJoyY", program.lastJoyY);
  line.Int("style", program.style);
  line.Int("backdrop", program.backdrop);
  line.Int("colourMode", program.colourMode);
  line.Int("bunkerCount", program.bunkerCount);
  line.Real("drawAlpha", program.drawAlpha);
  const Screen& s = program.screen;
  line.Int("SWidth", s.SWidth);
  line.Int("SHeight", s.SHeight);
  line.Int("DWidth", s.DWidth);
  line.Int("DHeight", s.DHeight);
  line.Int("SDepth", s.SDepth);
  line.Int("RRate", s.RRate);
  line.Real("Scale", s.Scale);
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
  line.Finish();
}

std::string TraceExitLine(int status) { return "{\"exit\":" + std::to_string(status) + "}"; }

TraceFile::~TraceFile() {
  if (file_) std::fflush(file_);
  if (owned_ && file_) std::fclose(file_);
}

bool TraceFile::Open(const std::string& path) {
  if (path == "-") {
    file_ = stdout;
    return true;
  }
  file_ = std::fopen(path.c_str(), "wb");
  owned_ = file_ != nullptr;
  return owned_;
}

void TraceFile::Line(const std::string& line) {
  if (!file_) return;
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fputc('\n', file_);
  if (flushEachLine_) std::fflush(file_);
}

void TraceFile::Exit(int status) { Line(TraceExitLine(status)); }

}  // namespace zo
