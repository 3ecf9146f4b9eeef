// The skeleton atlas: parsed and every region's corners taken, then read by the skeleton node
// with its real skeleton, every animation played.

#include "GameStage.h"
#include "engine/skeleton/Atlas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::text(data, size);
  std::string error;
  if (auto atlas = engine::skeleton::Atlas::parse(text, error)) {
    auto edited = std::make_shared<engine::skeleton::Atlas>(*atlas);
    for (size_t i = 0; i < edited->pages().size(); ++i) {
      if (edited->pages()[i].width == 0) edited->setPageSize(i, 64, 32);
    }
    for (const auto& region : edited->regions()) (void)edited->uvs(region);
  }
  fuzz::gameAssets().replace("game9_1/D/3_a.atlas", text);
  fuzz::playSkeleton("game9_1/D/3_a.json", "game9_1/D/3_a.atlas");
  return 0;
}
