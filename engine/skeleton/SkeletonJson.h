#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/SkeletonData.h"

namespace engine::skeleton {

// Reads the JSON skeleton format (the subset in FORMAT.md).
class SkeletonJson {
 public:
  // Lengths and positions are multiplied by `scale`. On failure: null, and `error` names the
  // key ("bones[2].parent: unknown bone 'arm'"). Parts we do not support (other attachment
  // kinds, other timelines) are skipped with one log line each, naming `file`.
  // With `skipped`, those lines go there instead of the log (any thread).
  static std::shared_ptr<SkeletonData> read(const std::string& text,
                                            std::shared_ptr<const Atlas> atlas, float scale,
                                            const std::string& file, std::string& error,
                                            std::vector<std::string>* skipped = nullptr);
};

}  // namespace engine::skeleton
