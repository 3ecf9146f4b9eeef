#include "engine/asset/TextureCache.h"

#include "engine/asset/FileUtils.h"

namespace engine {

TextureCache& TextureCache::getInstance() {
  static TextureCache instance;
  return instance;
}

Texture* TextureCache::load(const std::string& file) {
  const std::string key = FileUtils::getInstance().fullPath(file);
  auto it = _textures.find(key);
  if (it != _textures.end()) return it->second.get();
  Texture* texture = Texture::create(Image::load(file), file);
  if (texture) _textures.emplace(key, texture);
  return texture;  // Image::load has logged a failure
}

Texture* TextureCache::find(const std::string& file) const {
  auto it = _textures.find(FileUtils::getInstance().fullPath(file));
  return it == _textures.end() ? nullptr : it->second.get();
}

void TextureCache::add(const std::string& file, Texture* texture) {
  const std::string key = FileUtils::getInstance().fullPath(file);
  if (texture) {
    _textures[key] = texture;
  } else {
    _textures.erase(key);
  }
}

void TextureCache::remove(const std::string& file) {
  _textures.erase(FileUtils::getInstance().fullPath(file));
}

void TextureCache::remove(Texture* texture) {
  for (auto it = _textures.begin(); it != _textures.end();) {
    it = it->second == texture ? _textures.erase(it) : std::next(it);
  }
}

void TextureCache::removeAll() {
  // Move out first: a texture's destructor must not run while the map is half cleared.
  auto textures = std::move(_textures);
  _textures.clear();
}

}  // namespace engine
