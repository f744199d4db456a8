/*
 * Hashes a Program's play state into 64 bits: a version byte, the screen flag, settings, score,
 * generator state, the game's fields in a fixed order, then the invader, shield and shot lists,
 * each with its count first; DigestText formats the result.
 */
#include "shell/game_digest.h"

#include <cstdio>
#include <cstring>

#include "program/pacing.h"
#include "program/program.h"

namespace zo {

namespace {

// FNV-1a over a fixed little-endian layout: a few lines the runner needs no
// library for; it tells states apart and is no secret.
class Digest {
 public:
  void Byte(std::uint8_t b) {
    // One FNV-1a step: xor the byte in, then multiply by the 64-bit FNV prime.
    value_ ^= b;
    value_ *= 0x100000001b3ULL;
  }
  void Int(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    // Lowest byte first, whatever the host's byte order, so the same state gives the same digest
    // on any host.
    for (int shift = 0; shift < 32; shift += 8) Byte(static_cast<std::uint8_t>(u >> shift));
  }
  // memcpy rather than std::bit_cast, which the browser build's library lacks.
  void Real(float v) {
    std::int32_t bits = 0;
    // The float's bit pattern is hashed, so 0.0 and -0.0 differ.
    std::memcpy(&bits, &v, sizeof bits);
    Int(bits);
  }
  void Flag(bool v) { Byte(v ? 1 : 0); }
  template <typename List, typename Entry>
  void Rows(const List& list, Entry entry) {
    // The count goes first, so moving an entry from one list to the next changes the digest even
    // where the bytes would line up.
    Int(static_cast<std::int32_t>(list.Count()));
    list.ForEach(entry);
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

}  // namespace

std::uint64_t GameStateDigest(const Program& program) {
  Digest d;
  d.Byte(1);  // the layout's version
  d.Byte(program.current == ScreenId::GameOver ? 1 : 0);
  d.Int(program.settings.style);
  d.Int(program.settings.bunkerCount);
  d.Int(program.scores.score);
  d.Int(program.rng.state);
  const GameState& g = program.game;
  // Field order is part of the layout: reordering or adding fields changes every digest.
  for (const std::int32_t v : {g.lives, g.nextBonusScore, g.waveNumber, g.waveTopY, g.waveClearFrames, g.playerShotX,
                               g.playerShotY, g.playerShotSpeed, g.shotsFired, g.ufoTriggerShots, g.ufoScoreX,
                               g.ufoScoreValue, g.baseHitState, g.marchDirection, g.formationStartX,
                               g.marchSoundIndex, g.fireChanceRange}) {
    d.Int(v);
  }
  for (const float v : {g.deathTimer, g.baseX, g.baseY, g.baseSpeed, g.ufoX, g.ufoScoreTimer, g.formationSpeed,
                        g.marchInterval, g.marchTimer, g.formationDx, g.formationDy, g.stepDownDistance}) {
    d.Real(v);
  }
  for (const bool v : {g.playerShotActive, g.ufoBonusEligible, g.invadersLanded, g.edgeReached}) d.Flag(v);
  d.Rows(program.invaders, [&d](const Invader& i) {
    d.Real(i.intInvaderX);
    d.Real(i.intInvaderY);
    d.Int(i.frame);
    d.Int(i.invtype);
    d.Int(i.dframe);
    d.Real(i.dalpha);
  });
  d.Rows(program.shields, [&d](const Shield& s) {
    d.Real(s.ShieldX);
    d.Real(s.ShieldY);
  });
  d.Rows(program.invaderShots, [&d](const InvaderShot& s) {
    d.Real(s.ShotX);
    d.Real(s.ShotY);
    d.Real(s.ShotSpeed);
  });
  return d.value();
}

std::string DigestText(std::uint64_t digest) {
  char text[17];
  // 17 bytes: 16 zero-padded digits and the terminator; 255 becomes 00000000000000ff.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
  return text;
}

// At 60 presents a second this is 600 presents.
long long CheckpointInterval(const Program& program) { return 10 * PresentRate(program); }

}  // namespace zo
