#pragma once

#include <map>
#include <string>

#include "engine/asset/Texture.h"
#include "engine/base/RefPtr.h"

namespace engine {

// Textures by file, loaded once and shared. The cache holds one reference; a texture removed
// from it lives on while sprites still use it. Main thread only.
class TextureCache {
 public:
  static TextureCache& getInstance();

  // The texture of a picture file (through FileUtils), decoded on first use. Null and a log
  // line when the file is missing or does not decode.
  Texture* load(const std::string& file);
  // Already loaded, or null; never reads a file.
  Texture* find(const std::string& file) const;
  // Keeps a texture made elsewhere under a name (replacing what was there).
  void add(const std::string& file, Texture* texture);

  void remove(const std::string& file);
  void remove(Texture* texture);
  void removeAll();
  size_t size() const { return _textures.size(); }

 private:
  TextureCache() = default;
  std::map<std::string, RefPtr<Texture>> _textures;  // by full path
};

}  // namespace engine
