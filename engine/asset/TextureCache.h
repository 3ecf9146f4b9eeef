#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/asset/ImagePreloader.h"
#include "engine/asset/Texture.h"
#include "engine/base/RefPtr.h"

namespace engine {

// Textures by file, loaded once and shared. The cache holds one reference; a texture removed
// from it lives on while sprites still use it. Main thread only.
class TextureCache {
 public:
  // Pixels of preloaded pictures handed to the renderer per frame: about one full-screen
  // picture, a millisecond or two of upload on a software rasteriser.
  static constexpr size_t kUploadBytesPerFrame = 3u << 20;

  static TextureCache& getInstance();

  // The texture of a picture file (through FileUtils), decoded on first use. Null and a log
  // line when the file is missing or does not decode. A preloaded picture still on its way is
  // finished at once, so what a scene shows never depends on the worker's pace.
  Texture* load(const std::string& file);

  // Pictures the next scene will need, decoded on a worker while the current one runs; files
  // already loaded or on their way are skipped. Nothing is logged here: a file that fails is
  // read again, and logged, by load().
  void preload(const std::vector<std::string>& files);
  // The same for pictures a scene waits for before it shows them: decoded ahead of every
  // other preload.
  void preloadFirst(const std::vector<std::string>& files);
  // The file is queued for the worker or being decoded there: not ready yet. False for one
  // decoded, in the cache, failed or never asked for.
  bool decoding(const std::string& file) const;
  // Pictures asked for with preloadFirst and not yet decoded (a headless loop keeps pace with
  // the wall clock while a scene waits for them, as the worker would have it on a device).
  size_t awaitedPreloads() const { return _preloader.firstDecoding(); }
  // Pictures of the writable folder (downloads) that load() has decoded on the main thread so
  // far (not made ahead, or asked for before the worker began them), for tests.
  size_t downloadsDecodedOnMainThread() const { return _downloadsDecodedHere; }
  // Every PNG and JPEG of a folder's listing (FileUtils::listFiles), for a scene whose
  // pictures are the folder's.
  void preloadPictures(const std::vector<std::string>& listing);
  // Once per frame (the Director, inside the frame): preloaded pictures decoded since enter
  // the cache, each passed to `upload`, until `bytes` of pixels are spent (at least one).
  void takePreloaded(size_t bytes, const std::function<void(Texture&)>& upload);
  // Blocks until every preload asked so far is decoded; the next frames take them. For tests.
  void waitForPreloads();
  // Drops what is queued or decoded and not yet in the cache (a test ending).
  void cancelPreloads() { _preloader.cancelAll(); }
  // Preloads not yet in the cache.
  size_t preloadsPending() const { return _preloader.count(); }
  // Already loaded, or null; never reads a file.
  Texture* find(const std::string& file) const;
  // Keeps a texture made elsewhere under a name (replacing what was there).
  void add(const std::string& file, Texture* texture);

  // Pictures of FileUtils' writable folder come from outside (downloads): with a limit set,
  // each is decoded only when at most maxWidth x maxHeight (the size it is drawn at), here and
  // on the preloading worker, and those in the cache take at most maxBytes of pixels together;
  // any other is refused with a log line. None until set; maxBytes 0 lifts it again.
  struct DownloadLimit {
    int maxWidth = Image::kMaxSide;
    int maxHeight = Image::kMaxSide;
    size_t maxBytes = 0;
  };
  void limitDownloads(const DownloadLimit& limit);
  // Pixels of the writable folder's pictures in the cache.
  size_t downloadBytes() const;

  // Lets go of the textures that nothing but the cache holds any longer (the pictures of a
  // scene or step that has ended), keeping those that a preload asked for and no load() has
  // taken yet, through kReleasesAwaited releases: what the next scene or step will show (one
  // that waits longer is preloaded again when its turn nears). Returns how many went. The
  // Director calls it once a new scene runs; a scene that changes its own content (a course's
  // steps) calls it when the old content is gone.
  size_t releaseUnused();
  static constexpr int kReleasesAwaited = 2;

  // Removing a file also drops its preload.
  void remove(const std::string& file);
  void remove(Texture* texture);
  // Also drops preloads not yet in the cache.
  void removeAll();
  size_t size() const { return _textures.size(); }

 private:
  TextureCache();
  // Whether the cache may take `texture` under `key`; logs why not.
  bool fitsDownloadLimit(const std::string& key, const Texture& texture) const;
  // Asks the worker for the files not in the cache yet, ahead of the others when `first`.
  void request(const std::vector<std::string>& files, bool first);
  std::map<std::string, RefPtr<Texture>> _textures;  // by full path
  // Preloaded (or asked to be) and not taken by load() yet: the releases seen since.
  std::map<std::string, int> _awaited;
  ImagePreloader _preloader;
  size_t _downloadsDecodedHere = 0;
};

}  // namespace engine
