// Game C's data.json of its first play: the activity built from it and played for a few seconds.

#include "Classes/course/KoreanGameC.h"
#include "GameStage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::gameAssets().replace("game9_1/C/1/data.json", fuzz::text(data, size));
  fuzz::playActivity([] { return KoreanGameC::createLayer("game9_1/C/", 1, 1); });
  return 0;
}
