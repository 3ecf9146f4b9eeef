/*
 * Packs glyph bitmaps into square pages, left to right on shelves that follow each other
 * downwards, and remembers where each went. On a first request find rasterises the glyph, place
 * reserves room in the last page or a new one, and find copies the coverage and widens the dirty
 * rows. takeDirtyRows hands those rows over and resets them.
 */
#include "engine/render/GlyphAtlas.h"

#include <algorithm>

#include "engine/base/Ahead.h"
#include "engine/text/Font.h"

namespace engine {
namespace {
constexpr int kPadding = 1;  // empty texels between glyphs so linear filtering stays inside
}

GlyphAtlas::GlyphAtlas(int pageSize) : _pageSize(std::max(16, pageSize)) {
  prepareBlankPage();
}

void GlyphAtlas::prepareBlankPage() {
  const size_t bytes = static_cast<size_t>(_pageSize) * static_cast<size_t>(_pageSize) * 4;
  _blankPage = runAhead([bytes] { return std::vector<uint8_t>(bytes, 0); });
}

const GlyphAtlas::Entry& GlyphAtlas::find(Font& font, uint32_t glyph, float outline) {
  const Key key{font.id(), glyph, Font::outlineKey(outline)};
  auto it = _entries.find(key);
  if (it != _entries.end()) return it->second;

  Entry entry;
  // The width comes back from the key, so outlines sharing a key share one bitmap: key 96 means
  // 1.5.
  Font::Bitmap bitmap = font.rasterise(glyph, static_cast<float>(key.outline) / 64);
  ++_rasterised;
  if (bitmap.width > 0 && bitmap.height > 0 && place(bitmap.width, bitmap.height, entry)) {
    entry.left = bitmap.left;
    entry.top = bitmap.top;
    Page& page = _pages[static_cast<size_t>(entry.page)];
    const size_t stride = static_cast<size_t>(_pageSize) * 4;
    for (int y = 0; y < bitmap.height; ++y) {
      uint8_t* row = page.image.pixels.data() + static_cast<size_t>(entry.y + y) * stride +
                     static_cast<size_t>(entry.x) * 4;
      const uint8_t* src = bitmap.coverage.data() + static_cast<size_t>(y * bitmap.width);
      for (int x = 0; x < bitmap.width; ++x) std::fill_n(row + x * 4, 4, src[x]);
    }
    // An empty range moves to the glyph first; otherwise rows 40 to 50 would become 0 to 50.
    if (page.dirty.empty()) page.dirty = {entry.y, entry.y};
    page.dirty.begin = std::min(page.dirty.begin, entry.y);
    page.dirty.end = std::max(page.dirty.end, entry.y + entry.height);
  }
  // Entries without a page are kept too, so a space is not rasterised again.
  return _entries.emplace(key, entry).first->second;
}

bool GlyphAtlas::place(int w, int h, Entry& entry) {
  const int pw = w + kPadding, ph = h + kPadding;
  if (pw > _pageSize || ph > _pageSize) return false;
  auto fits = [&](Page& p) {
    if (p.cursorX + pw > _pageSize) {  // next shelf
      p.shelfY += p.shelfHeight;
      p.shelfHeight = 0;
      p.cursorX = 0;
    }
    return p.shelfY + ph <= _pageSize;
  };
  if (_pages.empty() || !fits(_pages.back())) {
    Page p;
    p.image.width = p.image.height = _pageSize;
    // Waits if the worker is still busy. get() leaves the future empty, so the next page has to be
    // prepared before another is needed.
    p.image.pixels = _blankPage.get();
    _pages.push_back(std::move(p));
    prepareBlankPage();
  }
  Page& p = _pages.back();
  entry.page = static_cast<int>(_pages.size() - 1);
  entry.x = p.cursorX;
  entry.y = p.shelfY;
  entry.width = w;
  entry.height = h;
  p.cursorX += pw;
  p.shelfHeight = std::max(p.shelfHeight, ph);
  return true;
}

GlyphAtlas::DirtyRows GlyphAtlas::takeDirtyRows(size_t index) {
  DirtyRows rows = _pages[index].dirty;
  _pages[index].dirty = {};
  return rows;
}

}  // namespace engine
