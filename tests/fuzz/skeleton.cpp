// The skeleton JSON: read by the skeleton node against a real atlas, every animation played.

#include "GameStage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::gameAssets().replace("game9_1/D/3_a.json", fuzz::text(data, size));
  fuzz::playSkeleton("game9_1/D/3_a.json", "game9_1/D/3_a.atlas");
  return 0;
}
