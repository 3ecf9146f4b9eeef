// A story page's data.json: the page built from it and played for a few seconds.

#include "Classes/course/KoreanStory.h"
#include "GameStage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::gameAssets().replace("game9_1/01/data.json", fuzz::text(data, size));
  fuzz::playActivity([] { return KoreanStory::createLayer("game9_1/", 1, 1); }, false);
  return 0;
}
