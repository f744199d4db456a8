#include "shell/trace.h"

#include <cmath>
#include <cstdio>

#include "shell/program.h"

namespace zo {

namespace {

class JsonLine {
 public:
  JsonLine() { text_ = "{"; }

  void Int(const char* name, long long value) { Field(name, std::to_string(value)); }
  void Bool(const char* name, bool value) { Field(name, value ? "true" : "false"); }
  void Real(const char* name, float value) { Field(name, RealValue(value)); }
  void Text(const char* name, const char* value) { Field(name, std::string("\"") + value + "\""); }
  void Raw(const char* name, const std::string& json) { Field(name, json); }

  static std::string RealValue(float value) {
    // Non-finite values in the forms common JSON readers accept.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return buffer;
  }

  std::string Finish() { return text_ + "}"; }

 private:
  void Field(const char* name, const std::string& value) {
    if (text_.size() > 1) text_ += ',';
    text_ += '"';
    text_ += name;
    text_ += "\":";
    text_ += value;
  }
  std::string text_;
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

std::string SoundsJson(const std::vector<SoundStart>& sounds) {
  std::string json = "[";
  for (const SoundStart& s : sounds) {
    if (json.size() > 1) json += ',';
    json += "[\"" + s.name + "\"," + std::to_string(s.channel) + "]";
  }
  return json + "]";
}

std::string StopsJson(const std::vector<int>& stops) {
  std::string json = "[";
  for (int c : stops) {
    if (json.size() > 1) json += ',';
    json += std::to_string(c);
  }
  return json + "]";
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

  std::string invaders = "[";
  program.invaders.ForEach([&](const Invader& i) {
    if (invaders.size() > 1) invaders += ',';
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "[" + text.
    invaders += '[';
    invaders += JsonLine::RealValue(i.intInvaderX);
    invaders += ',';
    invaders += JsonLine::RealValue(i.intInvaderY);
    invaders += ',';
    invaders += std::to_string(i.frame);
    invaders += ',';
    invaders += std::to_string(i.invtype);
    invaders += ',';
    invaders += std::to_string(i.dframe);
    invaders += ',';
    invaders += JsonLine::RealValue(i.dalpha);
    invaders += ']';
  });
  line.Raw("invaders", invaders + "]");
  std::string shields = "[";
  program.shields.ForEach([&](const Shield& s) {
    if (shields.size() > 1) shields += ',';
    shields += '[';
    shields += JsonLine::RealValue(s.ShieldX);
    shields += ',';
    shields += JsonLine::RealValue(s.ShieldY);
    shields += ']';
  });
  line.Raw("shields", shields + "]");
  std::string shots = "[";
  program.invaderShots.ForEach([&](const InvaderShot& s) {
    if (shots.size() > 1) shots += ',';
    shots += '[';
    shots += JsonLine::RealValue(s.ShotX);
    shots += ',';
    shots += JsonLine::RealValue(s.ShotY);
    shots += ']';
  });
  line.Raw("invaderShots", shots + "]");
}

}  // namespace

std::string TraceLine(const Program& program, long long present, std::uint64_t ms,
                      const std::vector<SoundStart>& sounds, const std::vector<int>& stops) {
  JsonLine line;
  line.Int("present", present);
  line.Int("ms", static_cast<long long>(ms));
  line.Text("screen", ScreenName(program.current));
  line.Int("rng", program.rng.state);
  line.Raw("sounds", SoundsJson(sounds));
  line.Raw("stops", StopsJson(stops));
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
  return line.Finish();
}

std::string TraceExitLine(int status) { return "{\"exit\":" + std::to_string(status) + "}"; }

TraceFile::~TraceFile() { Finish(); }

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
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fputc('\n', file_) == EOF) {
    failed_ = true;
  }
  if (flushEachLine_ && std::fflush(file_) != 0) failed_ = true;
}

void TraceFile::Exit(int status) { Line(TraceExitLine(status)); }

bool TraceFile::Finish() {
  if (file_) {
    if (std::fflush(file_) != 0) failed_ = true;
    if (owned_ && std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
  }
  return !failed_;
}

}  // namespace zo
