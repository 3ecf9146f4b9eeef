/*
 * Keeps textures by full path and fills the map in two ways: load() on demand, and takePreloaded()
 * with pictures the preloader has finished. Both decode through decodeLimited(), wrap the result
 * with make() and ask fitsDownloadLimit() before storing it, while add() stores a texture as
 * given. _awaited holds the keys that were requested but not yet loaded, with a count of releases
 * survived, so that releaseUnused() does not throw away a picture just before its first use.
 */
#include "engine/asset/TextureCache.h"

#include "engine/asset/FileUtils.h"

#include <mutex>
#include <optional>

#include "engine/base/Log.h"

namespace engine {
namespace {

// Read by the preloading worker too.
struct Limit {
  std::mutex mutex;
  TextureCache::DownloadLimit limit;
};

Limit& downloadLimit() {
  static Limit l;
  return l;
}

std::optional<TextureCache::DownloadLimit> limitFor(const std::string& key) {
  Limit& l = downloadLimit();
  // Returns a copy made under the lock, so a decode on the worker works with one consistent limit
  // even if limitDownloads() runs meanwhile. A maxBytes of zero switches the limit off.
  std::lock_guard<std::mutex> lock(l.mutex);
  if (l.limit.maxBytes == 0) return std::nullopt;
  const std::string folder = FileUtils::getInstance().writablePath();
  if (key.compare(0, folder.size(), folder) != 0) return std::nullopt;
  return l.limit;
}

// How every picture is decoded, on the worker (quietly, into *error) and here (logged, null
// error): within the limit where one applies.
Image decodeLimited(const std::string& file, std::string* error) {
  const std::optional<TextureCache::DownloadLimit> limit =
      limitFor(FileUtils::getInstance().fullPath(file));
  if (!limit) return error ? Image::load(file, error) : Image::load(file);
  std::string why;
  // `why` is filled only when the caller gave no error string, so the worker's failures go to its
  // own string and are never logged from here.
  Image image = Image::load(file, error ? error : &why, limit->maxWidth, limit->maxHeight);
  if (!why.empty()) log("%s", why.c_str());
  return image;
}

// A texture of a file (found at `path`) reads it again the way it was read, should its pixels
// be asked for once a renderer holds them.
Texture* make(Image image, const std::string& file, const std::string& path) {
  // The path is captured by value because the texture may outlive the caller's string. A later
  // read applies the limit in force at that time.
  return Texture::create(std::move(image), file, [path] { return decodeLimited(path, nullptr); });
}

}  // namespace

// FileUtils first, so that it outlives the worker, which reads through it until joined.
TextureCache::TextureCache()
    : _preloader([](const std::string& key) {
        std::string ignored;  // load() reads a failed one again and logs why
        return decodeLimited(key, &ignored);
      }) {
  FileUtils::getInstance();
}

void TextureCache::limitDownloads(const DownloadLimit& limit) {
  Limit& l = downloadLimit();
  std::lock_guard<std::mutex> lock(l.mutex);
  l.limit = limit;
}

size_t TextureCache::downloadBytes() const {
  size_t bytes = 0;
  const std::string folder = FileUtils::getInstance().writablePath();
  for (const auto& [key, texture] : _textures) {
    // Counts the full pixel size even for textures whose CPU copy was let go.
    if (key.compare(0, folder.size(), folder) == 0) bytes += texture->byteSize();
  }
  return bytes;
}

// The texture must not be in the map yet, or it would be counted twice. Reaching the limit exactly
// is allowed: with 9,000,000 bytes kept and a limit of 10,000,000, a 500x500 picture (1,000,000)
// fits and a 512x512 one (1,048,576) is refused.
bool TextureCache::fitsDownloadLimit(const std::string& key, const Texture& texture) const {
  const std::optional<DownloadLimit> limit = limitFor(key);
  if (!limit) return true;
  const size_t kept = downloadBytes();
  if (kept + texture.byteSize() <= limit->maxBytes) return true;
  log("picture '%s' refused: %zu bytes of pixels beside the %zu kept would pass the limit of %zu",
      key.c_str(), texture.byteSize(), kept, limit->maxBytes);
  return false;
}

TextureCache& TextureCache::getInstance() {
  static TextureCache instance;
  return instance;
}

Texture* TextureCache::load(const std::string& file) {
  const std::string key = FileUtils::getInstance().fullPath(file);
  // Once loaded, the texture is kept by whoever uses it, so it no longer needs the protection of a
  // pending request.
  _awaited.erase(key);
  auto it = _textures.find(key);
  if (it != _textures.end()) return it->second.get();
  // Takes the result out of the preloader, so takeFinished() will not hand over the same picture
  // again. This may wait for a decode under way.
  std::optional<ImagePreloader::Result> preloaded = _preloader.take(key);
  const std::string& folder = FileUtils::getInstance().writablePath();
  const bool download = !folder.empty() && key.compare(0, folder.size(), folder) == 0;
  if (download && preloaded && preloaded->decodedByCaller) ++_downloadsDecodedHere;
  // An empty image makes Texture::create() return null, which leads to the second attempt below.
  // The RefPtr holds the texture until the map has its own reference, and frees it if the limit
  // refuses it.
  RefPtr<Texture> texture(preloaded ? make(std::move(preloaded->image), file, key) : nullptr);
  // Not preloaded, or it failed there: read here, where the failure is logged.
  if (!texture) {
    if (download) ++_downloadsDecodedHere;
    texture = make(decodeLimited(file, nullptr), file, key);
  }
  if (!texture || !fitsDownloadLimit(key, *texture)) return nullptr;
  _textures.emplace(key, texture);
  return texture.get();
}

void TextureCache::preload(const std::vector<std::string>& files) { request(files, false); }

void TextureCache::preloadFirst(const std::vector<std::string>& files) { request(files, true); }

void TextureCache::request(const std::vector<std::string>& files, bool first) {
  FileUtils& fileUtils = FileUtils::getInstance();
  for (const std::string& file : files) {
    const std::string key = fileUtils.fullPath(file);
    // Set to zero even when the texture is already cached, so a repeated request renews its
    // protection from releaseUnused().
    _awaited[key] = 0;
    if (!_textures.count(key)) _preloader.request(key, file, first);
  }
}

bool TextureCache::decoding(const std::string& file) const {
  return _preloader.decoding(FileUtils::getInstance().fullPath(file));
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
  // The first picture is taken whatever the budget, so even a budget of zero makes progress. With
  // 1,000,000 bytes and 256x256 pictures (262,144 each) the loop stops after the fourth, at
  // 1,048,576. Skipped pictures cost nothing.
  while (spent == 0 || spent < bytes) {
    std::optional<ImagePreloader::Result> ready = _preloader.takeFinished();
    if (!ready) return;
    if (_textures.count(ready->key)) continue;  // loaded meanwhile
    Texture* texture = make(std::move(ready->image), ready->file, ready->key);
    if (!texture) continue;  // load() reads it again and logs why
    if (!fitsDownloadLimit(ready->key, *texture)) continue;
    _textures.emplace(ready->key, texture);
    if (upload) upload(*texture);
    spent += texture->byteSize();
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

size_t TextureCache::releaseUnused() {
  for (auto it = _awaited.begin(); it != _awaited.end();) {
    // The count goes up once per call. The call that takes it past kReleasesAwaited drops the key,
    // and the loop below may release its texture in that same call.
    it = ++it->second > kReleasesAwaited ? _awaited.erase(it) : std::next(it);
  }
  std::vector<RefPtr<Texture>> unused;  // destroyed once the map is consistent again
  for (auto it = _textures.begin(); it != _textures.end();) {
    // A count of one means that only this map still holds the texture.
    if (it->second->getReferenceCount() == 1 && !_awaited.count(it->first)) {
      unused.push_back(std::move(it->second));
      it = _textures.erase(it);
    } else {
      ++it;
    }
  }
  return unused.size();
}

void TextureCache::remove(const std::string& file) {
  const std::string key = FileUtils::getInstance().fullPath(file);
  // Without this, a picture still queued or finished would come back into the map at a later
  // takePreloaded().
  _preloader.cancel(key);
  _awaited.erase(key);
  _textures.erase(key);
}

void TextureCache::remove(Texture* texture) {
  // Goes through the whole map, since add() can store one texture under several names. The pointer
  // is only compared, never followed, so it does not matter if an erase frees the texture.
  for (auto it = _textures.begin(); it != _textures.end();) {
    it = it->second == texture ? _textures.erase(it) : std::next(it);
  }
}

void TextureCache::removeAll() {
  // Move out first: a texture's destructor must not run while the map is half cleared.
  _preloader.cancelAll();
  _awaited.clear();
  auto textures = std::move(_textures);
  _textures.clear();
}

}  // namespace engine
