/*
 * Turns the text of a libgdx atlas into pages and named regions, and computes texture coordinates
 * from them. Parsing goes line by line: after a blank line comes a page name, a line without a
 * colon opens a region, and key lines fill whichever of the two was opened last. A final pass
 * refuses regions without area and fills in original sizes. Texture coordinates divide by the page
 * size, so a page without one needs setPageSize() before uvs().
 */
#include "engine/skeleton/Atlas.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/base/ReadLimits.h"

namespace engine::skeleton {

namespace {

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// "a, b" -> two numbers; false when the value is not two numbers.
bool readPair(const std::string& value, float& a, float& b) {
  size_t comma = value.find(',');
  if (comma == std::string::npos) return false;
  std::string first = trim(value.substr(0, comma));
  std::string second = trim(value.substr(comma + 1));
  // strtof reads nothing from an empty string and leaves `end` on the terminator, which would pass
  // for a valid 0.
  if (first.empty() || second.empty()) return false;
  char* end = nullptr;
  a = std::strtof(first.c_str(), &end);
  // Leftover characters refuse the value: "12px" stops at the p. A third number fails the same
  // way, because the second part of "1,2,3" is "2,3".
  if (*end != '\0') return false;
  b = std::strtof(second.c_str(), &end);
  return *end == '\0';
}

// Pixel counts: NaN or values past int's range (which would not convert) are refused.
bool readIntPair(const std::string& value, int& a, int& b) {
  float fa = 0, fb = 0;
  if (!readPair(value, fa, fb)) return false;
  // The comparison is false for NaN too, so one test covers both cases. The casts below drop
  // fractions: 12.7 becomes 12.
  auto fits = [](float v) { return std::fabs(v) < 2147483520.0f; };
  if (!fits(fa) || !fits(fb)) return false;
  a = static_cast<int>(fa);
  b = static_cast<int>(fb);
  return true;
}

}  // namespace

std::shared_ptr<Atlas> Atlas::parse(const std::string& text, std::string& error) {
  auto atlas = std::make_shared<Atlas>();
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  bool expectPage = true;  // at the top and after a blank line a page name follows
  bool inRegion = false;
  std::vector<bool> hasOrig;  // per region: orig given (else it defaults to size)
  // Yields nullptr so that a caller can set the message and leave parse() in one statement.
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(lineNo) + ": " + what;
    return nullptr;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = trim(raw);
    if (line.empty()) {
      expectPage = true;
      inRegion = false;
      continue;
    }
    size_t colon = line.find(':');
    // Tested before the colon is looked at, so a page's file name may contain one.
    if (expectPage) {
      if (atlas->_pages.size() == limits::kAtlasPages)
        return fail(limits::overLimit("pages", limits::kAtlasPages + 1, limits::kAtlasPages));
      atlas->_pages.push_back({line, 0, 0, true});
      expectPage = false;
      continue;
    }
    if (colon == std::string::npos) {
      if (atlas->_pages.empty()) return fail("region '" + line + "' before any page");
      if (atlas->_regions.size() == limits::kAtlasRegions)
        return fail(limits::overLimit("regions", limits::kAtlasRegions + 1, limits::kAtlasRegions));
      AtlasRegion region;
      region.name = line;
      region.page = static_cast<int>(atlas->_pages.size() - 1);
      // emplace keeps the first of two equal names: findRegion() returns that one, and the later
      // region is reachable only through regions().
      atlas->_byName.emplace(line, atlas->_regions.size());
      atlas->_regions.push_back(region);
      // Grows together with _regions, so both share an index in the final pass.
      hasOrig.push_back(false);
      inRegion = true;
      continue;
    }
    std::string key = trim(line.substr(0, colon));
    std::string value = trim(line.substr(colon + 1));
    if (!inRegion) {
      AtlasPage& page = atlas->_pages.back();
      if (key == "size") {
        if (!readIntPair(value, page.width, page.height) || page.width <= 0 || page.height <= 0)
          return fail("bad 'size' of page '" + page.file + "'");
      } else if (key == "filter") {
        // Only the start of the value counts, so "Nearest,Nearest" selects nearest and anything
        // not starting that way stays linear.
        page.linear = value.rfind("Nearest", 0) != 0;
      }
      continue;  // format, repeat, pma, ...: nothing we use
    }
    AtlasRegion& region = atlas->_regions.back();
    bool ok = true;
    if (key == "rotate") {
      region.rotate = value == "true" || value == "90";
    } else if (key == "xy") {
      ok = readIntPair(value, region.x, region.y);
    } else if (key == "size") {
      ok = readIntPair(value, region.width, region.height) && region.width >= 0 &&
           region.height >= 0;
    } else if (key == "orig") {
      ok = readIntPair(value, region.originalWidth, region.originalHeight);
      hasOrig.back() = true;
    } else if (key == "offset") {
      ok = readPair(value, region.offsetX, region.offsetY);
    }
    if (!ok) return fail("bad '" + key + "' of region '" + region.name + "'");
  }
  for (size_t i = 0; i < atlas->_regions.size(); ++i) {
    AtlasRegion& r = atlas->_regions[i];
    // An empty picture would map onto its attachment by a division by zero.
    if (r.width <= 0 || r.height <= 0) {
      error = "region '" + r.name + "' has no size";
      return nullptr;
    }
    // An original size that was given but is not positive is replaced like a missing one.
    if (!hasOrig[i] || r.originalWidth <= 0 || r.originalHeight <= 0) {
      r.originalWidth = r.width;
      r.originalHeight = r.height;
    }
  }
  return atlas;
}

void Atlas::setPageSize(size_t page, int width, int height) {
  // The index is not checked; it must be below pages().size().
  _pages[page].width = width;
  _pages[page].height = height;
}

const AtlasRegion* Atlas::findRegion(const std::string& name) const {
  auto it = _byName.find(name);
  // The pointer leads into the atlas's own vector, so it must not outlive the atlas.
  return it == _byName.end() ? nullptr : &_regions[it->second];
}

RegionUVs Atlas::uvs(const AtlasRegion& r) const {
  const AtlasPage& page = _pages[r.page];
  float pw = static_cast<float>(page.width);
  float ph = static_cast<float>(page.height);
  // Extent in the page: a rotated picture lies on its side.
  float w = static_cast<float>(r.rotate ? r.height : r.width);
  float h = static_cast<float>(r.rotate ? r.width : r.height);
  // A 30x10 picture stored rotated at (0, 0) of a 100x100 page covers u 0..0.1 and v 0..0.3; its
  // bottom-left corner then reads (0, 0) and its top-left (0.1, 0).
  float u = r.x / pw, v = r.y / ph, u2 = (r.x + w) / pw, v2 = (r.y + h) / ph;
  if (!r.rotate) return {{u, u2, u2, u}, {v2, v2, v, v}};
  // Turned clockwise: the picture's top edge runs down the right side, its left edge along
  // the top.
  return {{u, u, u2, u2}, {v, v2, v2, v}};
}

}  // namespace engine::skeleton
