#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine::skeleton {

// One picture file of an atlas.
struct AtlasPage {
  std::string file;  // relative to the atlas file's folder
  int width = 0;     // 0 until known when the file gives no size
  int height = 0;
  bool linear = true;  // filter; false = nearest
};

// A picture packed into a page. Pixel coordinates, y down from the page's top edge.
struct AtlasRegion {
  std::string name;
  int page = 0;
  int x = 0, y = 0;           // top-left corner in the page
  int width = 0, height = 0;  // packed picture, in its own orientation
  int originalWidth = 0, originalHeight = 0;
  float offsetX = 0, offsetY = 0;  // packed picture inside the original, from its bottom-left
  bool rotate = false;             // stored turned 90 degrees clockwise
};

// Texture coordinates of a region's four corners, in the order bottom-left, bottom-right,
// top-right, top-left of the picture as it is meant to be seen. u right, v down, 0..1.
struct RegionUVs {
  float u[4];
  float v[4];
};

// The libgdx text atlas (see FORMAT.md).
class Atlas {
 public:
  // Null and a message naming the line and key when the text does not parse.
  static std::shared_ptr<Atlas> parse(const std::string& text, std::string& error);

  const std::vector<AtlasPage>& pages() const { return _pages; }
  const std::vector<AtlasRegion>& regions() const { return _regions; }
  const AtlasRegion* findRegion(const std::string& name) const;
  // Needs the page's size: given in the file, or set from its picture.
  RegionUVs uvs(const AtlasRegion& region) const;
  // For a page without `size`: the picture's, once it is loaded.
  void setPageSize(size_t page, int width, int height);

 private:
  std::vector<AtlasPage> _pages;
  std::vector<AtlasRegion> _regions;
  std::unordered_map<std::string, size_t> _byName;
};

}  // namespace engine::skeleton
