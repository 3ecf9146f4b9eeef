/*
 * Shares textures between users, keyed by the full path that FileUtils gives, so lookups, removals
 * and preloads must all go through the same key. A picture enters the map in load(), which decodes
 * on demand or claims a preloaded result, in takePreloaded(), which moves finished results in a
 * few per frame, or ready-made through add(). Textures are created on the calling thread, from
 * images the preloader hands over.
 */
#include "engine/asset/TextureCache.h"

#include "engine/asset/FileUtils.h"

namespace engine {

// FileUtils first, so that it outlives the worker, which reads through it until joined.
TextureCache::TextureCache() {
  FileUtils::getInstance();
}

TextureCache& TextureCache::getInstance() {
  static TextureCache instance;
  return instance;
}

Texture* TextureCache::load(const std::string& file) {
  const std::string key = FileUtils::getInstance().fullPath(file);
  auto it = _textures.find(key);
  if (it != _textures.end()) return it->second.get();
  // Claims the result from the preloader, so takePreloaded() will not meet the same picture again.
  std::optional<ImagePreloader::Result> preloaded = _preloader.take(key);
  Texture* texture = preloaded ? Texture::create(std::move(preloaded->image), file) : nullptr;
  // Not preloaded, or it failed there: read here, where the failure is logged.
  if (!texture) texture = Texture::create(Image::load(file), file);
  // A failure is not remembered, so the next load() of the file tries again.
  if (texture) _textures.emplace(key, texture);
  return texture;
}

void TextureCache::preload(const std::vector<std::string>& files) {
  FileUtils& fileUtils = FileUtils::getInstance();
  for (const std::string& file : files) {
    const std::string key = fileUtils.fullPath(file);
    if (!_textures.count(key)) _preloader.request(key, file);
  }
}

void TextureCache::preloadPictures(const std::vector<std::string>& listing) {
  std::vector<std::string> pictures;
  for (const std::string& file : listing) {
    const size_t dot = file.rfind('.');
    const std::string type = dot == std::string::npos ? "" : file.substr(dot);
    if (type == ".png" || type == ".jpg" || type == ".jpeg") pictures.push_back(file);
  }
  preload(pictures);
}

void TextureCache::takePreloaded(size_t bytes, const std::function<void(Texture&)>& upload) {
  size_t spent = 0;
  // The first texture goes through whatever its size, or one larger than the budget would wait for
  // ever. With 3 MiB to spend, three 512x512 pictures of 1 MiB each use it up and the loop stops.
  while (spent == 0 || spent < bytes) {
    std::optional<ImagePreloader::Result> ready = _preloader.takeFinished();
    if (!ready) return;
    // Skipped results do not count towards `spent`, as nothing is uploaded for them.
    if (_textures.count(ready->key)) continue;  // loaded meanwhile
    Texture* texture = Texture::create(std::move(ready->image), ready->file);
    if (!texture) continue;  // load() reads it again and logs why
    _textures.emplace(ready->key, texture);
    if (upload) upload(*texture);
    spent += texture->pixels().size();
  }
}

void TextureCache::waitForPreloads() {
  _preloader.waitUntilDecoded();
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
  const std::string key = FileUtils::getInstance().fullPath(file);
  // Without this, a picture still being decoded would come back into the map through
  // takePreloaded().
  _preloader.cancel(key);
  _textures.erase(key);
}

void TextureCache::remove(Texture* texture) {
  for (auto it = _textures.begin(); it != _textures.end();) {
    // Goes on after a match, since add() can put one texture under several names. erase() returns
    // the next iterator; the erased one must not be advanced.
    it = it->second == texture ? _textures.erase(it) : std::next(it);
  }
}

void TextureCache::removeAll() {
  // Move out first: a texture's destructor must not run while the map is half cleared.
  _preloader.cancelAll();
  auto textures = std::move(_textures);
  _textures.clear();
}

}  // namespace engine
