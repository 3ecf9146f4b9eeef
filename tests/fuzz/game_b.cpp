// Game B's data.json: the activity built from it and played for a few seconds.

#include "Classes/course/KoreanGameB.h"
#include "GameStage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::gameAssets().replace("game9_1/B/data.json", fuzz::text(data, size));
  fuzz::playActivity([] { return KoreanGameB::createLayer("game9_1/B/", 1, 1); });
  return 0;
}
