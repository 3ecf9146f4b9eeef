#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/text/FontFace.h"

namespace engine {

// Rasterises glyphs on a lane of the worker pool ahead of their first draw, each font through
// a face of its own there (a face is used by one thread at a time). Finished bitmaps wait until
// the main thread takes them. Where the pool has no thread (the browser) nothing is made
// ahead. Main thread only.
class GlyphPreloader {
 public:
  using Bitmap = FontFace::Bitmap;
  // What the worker opens a font's face from.
  struct Source {
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    float size = 0;
  };

  GlyphPreloader();
  ~GlyphPreloader();  // drops what is queued and waits for the glyph under way
  GlyphPreloader(const GlyphPreloader&) = delete;
  GlyphPreloader& operator=(const GlyphPreloader&) = delete;

  // Queues the glyphs of `font` (an id, as Font::id) grown by `outline` (1/64 points).
  void request(uint64_t font, const Source& source, const std::vector<uint32_t>& glyphs,
               int32_t outline);
  // The bitmap if the worker made it; nothing otherwise, and the glyph is no longer made
  // there: the caller makes it itself at once, never waiting for the worker.
  std::optional<Bitmap> take(uint64_t font, uint32_t glyph, int32_t outline);
  // Forgets what is queued and made for a font, and closes its face on the worker.
  void cancel(uint64_t font);
  // Returns once nothing is queued or being made (what is made waits to be taken). For tests.
  void waitUntilMade();
  // Queued, being made or waiting to be taken.
  size_t count() const;
  // Queued or being made.
  size_t underWay() const;

 private:
  struct State;
  std::unique_ptr<State> _state;
};

}  // namespace engine
