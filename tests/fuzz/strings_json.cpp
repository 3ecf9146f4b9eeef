// The course folder's strings.json: read by the course scene, its opening shown.

#include "GameStage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::gameAssets().replace("game9_1/strings.json", fuzz::text(data, size));
  fuzz::runCourse();
  return 0;
}
