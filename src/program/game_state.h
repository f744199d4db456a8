#pragma once
// The game's variables: one flat set that lives for the whole run, set at
// three reset points (game start, play phase start, wave build).
#include <cstdint>

namespace zo {

struct GameState {
  std::int32_t lives = 0;
  std::int32_t nextBonusScore = 0;
  std::int32_t waveNumber = 0;
  std::int32_t waveTopY = 0;
  std::int32_t waveClearFrames = 0;
  float deathTimer = 0.0f;
  float baseX = 0.0f;
  float baseY = 0.0f;
  float baseSpeed = 0.0f;
  bool playerShotActive = false;
  std::int32_t playerShotX = 0;
  std::int32_t playerShotY = 0;
  std::int32_t playerShotSpeed = 0;
  std::int32_t shotsFired = 0;
  std::int32_t ufoTriggerShots = 0;
  bool ufoBonusEligible = false;
  float ufoX = 0.0f;
  float ufoScoreTimer = 0.0f;
  std::int32_t ufoScoreX = 0;
  std::int32_t ufoScoreValue = 0;
  int ufoChannel = -1;
  std::int32_t baseHitState = 0;
  bool invadersLanded = false;
  std::int32_t marchDirection = 0;
  std::int32_t formationStartX = 0;
  float formationSpeed = 0.0f;
  float marchInterval = 0.0f;
  float marchTimer = 0.0f;
  float formationDx = 0.0f;
  float formationDy = 0.0f;
  std::int32_t marchSoundIndex = 0;
  float stepDownDistance = 4.5f;
  bool edgeReached = false;
  std::int32_t fireChanceRange = 0;
};

}  // namespace zo
