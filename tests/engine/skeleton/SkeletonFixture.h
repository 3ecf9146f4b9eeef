/*
 * Loads the shared skeleton fixtures from the source tree for the tests. Each call reads and
 * parses the files again, so tests share no objects, and error texts are dropped: a failure shows
 * only as a null pointer, which callers must check.
 */
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/SkeletonJson.h"

namespace skeleton_test {

inline std::string fixturePath(const std::string& name) {
  return std::string(HANGUL_SOURCE_DIR) + "/tests/fixtures/skeleton/" + name;
}

inline std::string readFixture(const std::string& name) {
  // A file that cannot be opened gives an empty string, not an error.
  std::ifstream in(fixturePath(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::shared_ptr<const engine::skeleton::Atlas> heroAtlas() {
  std::string error;
  return engine::skeleton::Atlas::parse(readFixture("hero.atlas"), error);
}

// The fixture skeleton (see tests/fixtures/skeleton/hero.json), read at `scale`.
inline std::shared_ptr<const engine::skeleton::SkeletonData> hero(float scale = 1) {
  std::string error;
  return engine::skeleton::SkeletonJson::read(readFixture("hero.json"), heroAtlas(), scale,
                                              "hero.json", error);
}

}  // namespace skeleton_test
