#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/text/FontFace.h"

namespace engine {

// One TrueType face at one size, in design points (1 point = 1 pixel of the design frame).
// Metrics need no GPU; layouts are computed from them. Fonts are shared through load() and live
// until purgeCache(), so glyph caches may key on their address.
class Font {
 public:
  struct Glyph {
    uint32_t index = 0;  // glyph index in the face; 0 is the face's "missing" glyph
    float advance = 0;
  };

  // A rasterised glyph: 8-bit coverage, rows top to bottom. left/top place the bitmap's top-left
  // corner relative to the pen on the baseline (y up).
  using Bitmap = FontFace::Bitmap;

  // The font file at fullPath (an already resolved path) at the given size; shared per
  // (file, size). Null with a log line naming the file when it cannot be read or parsed.
  static std::shared_ptr<Font> load(const std::string& fullPath, float size);
  // Same, from bytes already in memory; key names the face in the cache and in log lines.
  static std::shared_ptr<Font> loadFromMemory(const std::string& key,
                                              std::shared_ptr<const std::vector<uint8_t>> bytes,
                                              float size);
  // Reads the file on a worker ahead of the first label that needs it; a load meanwhile waits
  // for the read, and one that failed there is read again, and logged, by the load.
  static void preloadFile(const std::string& fullPath);
  // The font file's face at a size made on a worker ahead of the first label that needs it
  // (the file read, the face opened, its hinting set up); load() meanwhile waits for it, and
  // one that failed there is made again, and logged, by load().
  static void preload(const std::string& fullPath, float size);
  // Drops every cached font. Callers must also drop glyph caches keyed on them.
  static void purgeCache();
  // How many glyph bitmaps have been rasterised in this process (benchmarks, tests).
  static uint64_t rasterisedCount();
  // Blocks until every file, face and glyph asked for ahead so far is made; glyphs made and not
  // yet taken (tests).
  static void waitForPrepared();
  static size_t preparedPending();
  // Files, faces and glyphs still being made ahead (benchmarks pace frames meanwhile).
  static size_t aheadUnderWay();

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Unique for the process, never reused: caches key glyphs on it.
  uint64_t id() const { return _id; }
  const std::string& key() const { return _key; }
  float size() const { return _size; }
  float ascender() const { return _ascender; }
  float descender() const { return _descender; }  // negative below the baseline
  float lineHeight() const { return _lineHeight; }

  // Metrics of a code point, cached. Code points the face lacks give glyph 0 and its advance.
  const Glyph& glyph(char32_t codePoint);
  float kerning(uint32_t leftIndex, uint32_t rightIndex) const;
  // The glyph's coverage; outline > 0 gives the glyph grown by that many points on every side.
  // One prepared ahead is taken when ready; the rest are made here, never waiting for the worker.
  Bitmap rasterise(uint32_t glyphIndex, float outline) const;
  // An outline as glyph caches key it: whole 1/64 points, never below 0.
  static int32_t outlineKey(float outline);
  // Has these glyphs rasterised on a worker ahead of their first draw; glyphs asked before
  // are skipped. Nothing depends on the worker's pace: rasterise() gives the same bitmap.
  void prepare(const std::vector<uint32_t>& glyphIndices, float outline);

 private:
  Font(std::unique_ptr<FontFace> face, std::shared_ptr<const std::vector<uint8_t>> bytes,
       std::string key, float size);

  std::unique_ptr<FontFace> _face;
  std::shared_ptr<const std::vector<uint8_t>> _bytes;  // for the worker's own face
  // Glyphs (index and outline) prepared or rasterised already.
  mutable std::unordered_set<uint64_t> _asked;
  uint64_t _id = 0;
  std::string _key;
  float _size = 0;
  float _ascender = 0;
  float _descender = 0;
  float _lineHeight = 0;
  std::unordered_map<char32_t, Glyph> _glyphs;
};

}  // namespace engine
