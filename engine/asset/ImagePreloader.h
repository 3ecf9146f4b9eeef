#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/asset/Image.h"

namespace engine {

// Decodes picture files on a lane of the worker pool ahead of need, so that the next scene
// finds its pictures decoded. Finished pictures wait, in the order asked, until the main thread
// takes them. The worker never logs: a file that fails gives an empty image, and whoever loads
// it again logs why. Where the pool has no thread (the browser, a system at its thread limit)
// one queued file is decoded per takeFinished() instead. Main thread only.
class ImagePreloader {
 public:
  struct Result {
    std::string key;               // the full path it was asked under
    std::string file;              // the name as the caller gave it
    Image image;                   // empty when the file did not read or decode
    bool decodedByCaller = false;  // take() decoded it on the calling thread
  };

  // Reads and decodes the file at a full path, quietly (any thread); null: Image::load's.
  using Decode = std::function<Image(const std::string& key)>;

  explicit ImagePreloader(Decode decode = nullptr);
  ~ImagePreloader();  // drops what is queued and waits for the decode under way
  ImagePreloader(const ImagePreloader&) = delete;
  ImagePreloader& operator=(const ImagePreloader&) = delete;

  // Queues `file` (read from the full path `key`) unless that key is queued, being decoded or
  // waiting to be taken already. `first`: ahead of everything queued (something waits for
  // it); a queued one moves to the front.
  void request(const std::string& key, const std::string& file, bool first = false);

  // The picture of `key` now: waits for the worker while it decodes it, decodes it here when
  // the worker has not begun it. Nothing when it was never asked for, or taken already.
  std::optional<Result> take(const std::string& key);
  // The oldest finished picture, or nothing.
  std::optional<Result> takeFinished();

  // Forgets one key or everything queued and waiting; a decode under way is dropped when done
  // (and a new request for its key queues again).
  void cancel(const std::string& key);
  void cancelAll();
  // Returns once nothing is queued or being decoded (what finished waits to be taken).
  void waitUntilDecoded();
  // Queued, being decoded or waiting to be taken.
  size_t count() const;
  // Queued or being decoded: not yet ready to be taken.
  bool decoding(const std::string& key) const;
  // Of those, the ones asked for first.
  size_t firstDecoding() const;

 private:
  struct State;
  std::unique_ptr<State> _state;
};

}  // namespace engine
