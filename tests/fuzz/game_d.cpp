// Game D has no data file of its own: its character's skeleton is what it reads, so that file
// is the input, built into the activity and played for a few seconds.

#include "Classes/course/KoreanGameD.h"
#include "GameStage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::gameAssets().replace("game9_1/D/3_a.json", fuzz::text(data, size));
  fuzz::playActivity([] { return KoreanGameD::createLayer("game9_1/D/", 1); });
  return 0;
}
