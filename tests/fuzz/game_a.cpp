// Game A's data.json: the activity built from it and played for a few seconds.

#include "Classes/course/KoreanGameA.h"
#include "GameStage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::gameAssets().replace("game9_1/A/data.json", fuzz::text(data, size));
  fuzz::playActivity([] { return KoreanGameA::createLayer("game9_1/A/", 1, 1, 0); });
  return 0;
}
