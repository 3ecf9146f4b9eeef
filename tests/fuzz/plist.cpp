// The sprite sheet plist: parsed, then added to the frame cache against its real texture and
// every frame it gave looked up, then removed again.

#include "FuzzSupport.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/testing/Harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::AssetMirror* assets = (fuzz::quiet(), new fuzz::AssetMirror);
  static engine::testing::Harness* harness = new engine::testing::Harness;
  assets->replace("data_game.plist", fuzz::text(data, size));
  engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
  const auto sheet = engine::SpriteFrameCache::readSheet("data_game.plist");
  if (cache.addSheet("data_game.plist", "data_game.png")) {
    for (const auto& entry : sheet.entries) (void)cache.get(entry.name);
  }
  cache.removeSheet("data_game.plist");
  harness->step();  // a frame drains the frames' autorelease pool
  return 0;
}
