#pragma once

#include <cstdint>
#include <future>
#include <unordered_map>
#include <vector>

#include "engine/asset/Image.h"

namespace engine {

class Font;

// Glyph bitmaps packed into square pages in CPU memory, each glyph rasterised once per font,
// glyph and outline width. Pages are RGBA with every channel the coverage (white, premultiplied),
// so they draw through the same path as any texture. A renderer uploads the rows that changed.
class GlyphAtlas {
 public:
  struct Entry {
    int page = -1;  // -1: nothing to draw (a space, or a glyph too large for a page)
    int x = 0, y = 0, width = 0, height = 0;  // texels in the page, rows from the top
    int left = 0, top = 0;  // bitmap's top-left from the pen on the baseline (y up)
  };
  // Rows of a page written since the last takeDirtyRows.
  struct DirtyRows {
    int begin = 0;
    int end = 0;
    bool empty() const { return end <= begin; }
  };

  explicit GlyphAtlas(int pageSize = 1024);
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  const Entry& find(Font& font, uint32_t glyph, float outline);

  int pageSize() const { return _pageSize; }
  size_t pageCount() const { return _pages.size(); }
  const Image& page(size_t index) const { return _pages[index].image; }
  DirtyRows takeDirtyRows(size_t index);
  // Glyphs rasterised into the atlas so far.
  uint64_t rasterisedCount() const { return _rasterised; }

 private:
  struct Page {
    Image image;
    int shelfY = 0;       // top of the current shelf
    int shelfHeight = 0;  // tallest glyph on it
    int cursorX = 0;
    DirtyRows dirty;
  };
  struct Key {
    uint64_t font;
    uint32_t glyph;
    int32_t outline;  // 1/64 points
    bool operator==(const Key& o) const {
      return font == o.font && glyph == o.glyph && outline == o.outline;
    }
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<uint64_t>()(k.font * 1000003u ^ (uint64_t{k.glyph} << 20) ^
                                   static_cast<uint32_t>(k.outline));
    }
  };

  // Room for a w x h bitmap (plus padding) in the last page or a new one.
  bool place(int w, int h, Entry& entry);
  // Clears the next page's pixels on a worker: megabytes to clear and fault in would cost a
  // millisecond or two of the frame that first shows text.
  void prepareBlankPage();

  int _pageSize;
  std::vector<Page> _pages;
  std::future<std::vector<uint8_t>> _blankPage;
  std::unordered_map<Key, Entry, KeyHash> _entries;
  uint64_t _rasterised = 0;
};

}  // namespace engine
