/*
 * Parses plist sprite sheets into plain Sheet values and turns those into named SpriteFrame
 * objects. addSheet() reads the plist, loads its texture, checks each region against the texture's
 * size and stores the frames in _frames. It also records the sheet's names in _sheetNames under
 * the plist's full path, which is what lets a second addSheet() keep existing frames and
 * removeSheet() work without reading the file again. Parsing touches neither map, so a sheet that
 * fails to parse or has no texture leaves the cache as it was.
 */
#include "engine/asset/SpriteFrameCache.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/asset/FileUtils.h"
#include "engine/asset/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/base/ReadLimits.h"
#include "engine/xml/Xml.h"

namespace engine {
namespace {

// The value element that follows <key>name</key> in a plist <dict>.
// Null when there is none (a null dict has none either).
const XmlElement* dictValue(const XmlElement* dict, const char* name) {
  if (!dict) return nullptr;
  const std::vector<XmlElement>& items = dict->children;
  // Steps by one rather than by pairs, so a stray element does not shift the search. The first
  // match wins, and a key in last place has no value to return.
  for (size_t i = 0; i + 1 < items.size(); ++i) {
    if (items[i].name == "key" && items[i].text == name) return &items[i + 1];
  }
  return nullptr;
}

bool isNamed(const XmlElement* element, const char* name) {
  return element && element->name == name;
}

// "{a,b}" or "{{a,b},{c,d}}": exactly `count` numbers, nothing else.
bool parseNumbers(const char* text, float* out, int count) {
  int n = 0;
  const char* p = text;
  while (*p) {
    if (*p == '{' || *p == '}' || *p == ',' || *p == ' ' || *p == '\t' || *p == '\n') {
      ++p;
      continue;
    }
    char* end = nullptr;
    const float v = std::strtof(p, &end);
    // No progress means text that is not a number. The count is tested before the write, so a
    // fifth number never lands past a four-element array. strtof accepts "nan" and "inf", hence
    // the finite test. "{{2,3},{10,20}}" gives 2, 3, 10, 20.
    if (end == p || n == count || !std::isfinite(v)) return false;
    out[n++] = v;
    p = end;
  }
  return n == count;
}

// Reads the fields of one frame and remembers in `ok` whether any failed. Only the first failure
// is logged; later reads still run, but their values count for nothing because parseSheet() drops
// the entry. It holds references, so the plist name and the entry must outlive it.
struct EntryReader {
  const std::string& plist;
  const std::string& name;
  const XmlElement* dict;
  bool ok = true;

  void fail(const char* key, const char* why) {
    if (ok) warn("plist '%s': frame '%s': %s '%s'", plist.c_str(), name.c_str(), why, key);
    ok = false;
  }
  Rect rect(const char* key) {
    float v[4] = {};
    const XmlElement* node = dictValue(dict, key);
    if (!node) {
      fail(key, "missing");
    } else if (!parseNumbers(node->text.c_str(), v, 4) || v[0] < 0 || v[1] < 0 || v[2] < 0 ||
               v[3] < 0) {
      fail(key, "bad");
    }
    return {v[0], v[1], v[2], v[3]};
  }
  // A missing optional point counts as (0, 0), but one that is present and malformed still fails
  // the frame.
  Vec2 point(const char* key, bool required) {
    float v[2] = {};
    const XmlElement* node = dictValue(dict, key);
    if (!node) {
      if (required) fail(key, "missing");
    } else if (!parseNumbers(node->text.c_str(), v, 2)) {
      fail(key, "bad");
    }
    return {v[0], v[1]};
  }
  Size size(const char* key) {
    Vec2 v = point(key, true);
    if (v.x < 0 || v.y < 0) fail(key, "bad");
    return {v.x, v.y};
  }
  bool flag(const char* key) {
    const XmlElement* node = dictValue(dict, key);
    if (!node) return false;
    // A plist boolean is the element's own name, not its text.
    if (node->name == "true") return true;
    if (node->name != "false") fail(key, "bad");
    return false;
  }
};

int guessFormat(const XmlElement& frames) {
  const XmlElement* first = frames.child("dict");
  if (dictValue(first, "textureRect")) return 3;
  if (dictValue(first, "rotated")) return 2;
  return 1;
}

// The metadata's format number; -1 when it is not a plain integer.
int formatNumber(const std::string& text) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The range test comes before the narrowing to int: with a 64-bit long, 4294967299 would
  // otherwise typically wrap to 3 and pass for a supported format.
  if (end == text.c_str() || v < -1 || v > 1000) return -1;
  return static_cast<int>(v);
}

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

SpriteFrameCache& SpriteFrameCache::getInstance() {
  static SpriteFrameCache instance;
  return instance;
}

SpriteFrameCache::Sheet SpriteFrameCache::readSheet(const std::string& plistFile) {
  FileUtils& files = FileUtils::getInstance();
  if (!files.exists(plistFile)) {
    if (files.firstFailure(plistFile)) warn("plist '%s': file not found", plistFile.c_str());
    return {};
  }
  return parseSheet(files.readText(plistFile), plistFile);
}

// `ok` is set only at the very end, so each early return hands back a failed sheet, even if its
// format and texture name are already filled in. A bad frame costs only itself, not the sheet.
SpriteFrameCache::Sheet SpriteFrameCache::parseSheet(const std::string& xml,
                                                     const std::string& plistFile) {
  Sheet sheet;
  XmlElement doc;
  std::string error;
  if (!xmlBackend().parse(xml, &doc, &error)) {
    warn("plist '%s': not valid XML (%s)", plistFile.c_str(), error.c_str());
    return sheet;
  }
  const XmlElement* root = doc.name == "plist" ? doc.child("dict") : nullptr;
  const XmlElement* frames = dictValue(root, "frames");
  if (!isNamed(frames, "dict")) {
    warn("plist '%s': no 'frames' dictionary", plistFile.c_str());
    return sheet;
  }
  const XmlElement* metadata = dictValue(root, "metadata");
  const XmlElement* formatNode = dictValue(metadata, "format");
  sheet.format = formatNode ? formatNumber(formatNode->text) : guessFormat(*frames);
  if (sheet.format < 1 || sheet.format > 3) {
    warn("plist '%s': unsupported format %d", plistFile.c_str(), sheet.format);
    return sheet;
  }
  for (const char* key : {"realTextureFileName", "textureFileName"}) {
    const XmlElement* node = dictValue(metadata, key);
    if (node && !node->text.empty()) {
      sheet.textureFile = node->text;
      break;
    }
  }

  // Children alternate between key and dictionary, so 200 of them mean 100 frames. The limit is
  // tested before any entry is built.
  const std::vector<XmlElement>& items = frames->children;
  const std::string over = limits::overLimit("frames", items.size() / 2, limits::kSheetFrames);
  if (!over.empty()) {
    warn("plist '%s': %s", plistFile.c_str(), over.c_str());
    return sheet;
  }
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].name != "key") continue;
    SheetEntry entry;
    entry.name = items[i].text;
    const XmlElement* dict = i + 1 < items.size() ? &items[i + 1] : nullptr;
    if (!isNamed(dict, "dict") || entry.name.empty()) {
      warn("plist '%s': frame '%s' is not a dictionary", plistFile.c_str(), entry.name.c_str());
      continue;
    }
    EntryReader r{plistFile, entry.name, dict};
    if (sheet.format == 3) {
      entry.rect = r.rect("textureRect");
      entry.rotated = r.flag("textureRotated");
      entry.offset = r.point("spriteOffset", false);
      entry.originalSize = r.size("spriteSourceSize");
      if (const XmlElement* aliases = dictValue(dict, "aliases")) {
        for (const XmlElement& a : aliases->children) {
          if (a.name == "string" && !a.text.empty()) entry.aliases.push_back(a.text);
        }
      }
    } else {
      entry.rect = r.rect("frame");
      // Format 1 never looks at "rotated", so a bad value there cannot fail the frame.
      entry.rotated = sheet.format == 2 && r.flag("rotated");
      entry.offset = r.point("offset", false);
      entry.originalSize = r.size("sourceSize");
    }
    if (r.ok) sheet.entries.push_back(std::move(entry));
  }
  sheet.ok = true;
  return sheet;
}

bool SpriteFrameCache::addSheet(const std::string& plistFile, const std::string& textureFile) {
  const Sheet sheet = readSheet(plistFile);
  if (!sheet.ok) return false;

  std::string texturePath = textureFile;
  if (texturePath.empty()) {
    if (!sheet.textureFile.empty()) {
      // The metadata's name is relative to the plist's folder: "ui/menu.plist" naming "a.png"
      // gives "ui/a.png". With no name at all it becomes "ui/menu.png".
      texturePath = directoryOf(plistFile) + sheet.textureFile;
    } else {
      const size_t dot = plistFile.rfind('.');
      texturePath = plistFile.substr(0, dot) + ".png";
    }
  }
  Texture* texture = TextureCache::getInstance().load(texturePath);
  if (!texture) {
    if (FileUtils::getInstance().firstFailure(texturePath)) {
      warn("plist '%s': texture '%s' cannot be loaded", plistFile.c_str(), texturePath.c_str());
    }
    return false;
  }

  const std::string key = FileUtils::getInstance().fullPath(plistFile);
  // Must be asked before the operator[] below, which creates the entry and would make every sheet
  // look already added.
  const bool again = _sheetNames.count(key) != 0;
  std::vector<std::string>& names = _sheetNames[key];
  names.clear();
  for (const SheetEntry& e : sheet.entries) {
    // The stored region must lie inside the texture.
    const float w = e.rotated ? e.rect.size.height : e.rect.size.width;
    // A rotated frame swaps its sides in the texture. A 40x20 frame at x = 100 covers 20 texels
    // across when rotated and ends at 120, inside a 128-wide texture; unrotated it would end at
    // 140 and be skipped.
    const float h = e.rotated ? e.rect.size.width : e.rect.size.height;
    if (e.rect.origin.x + w > static_cast<float>(texture->pixelsWide()) ||
        e.rect.origin.y + h > static_cast<float>(texture->pixelsHigh())) {
      warn("plist '%s': frame '%s' lies outside the %dx%d texture", plistFile.c_str(),
          e.name.c_str(), texture->pixelsWide(), texture->pixelsHigh());
      continue;
    }
    SpriteFrame* frame = nullptr;
    std::vector<std::string> all = e.aliases;
    all.insert(all.begin(), e.name);
    for (const std::string& name : all) {
      // Recorded even when the frame itself is kept, since the list was cleared above and
      // removeSheet() relies on it being complete.
      names.push_back(name);
      if (again && has(name)) continue;
      // Created on first need and then shared, so the names filled in this pass point to one
      // object, and nothing is created when all of them are still present.
      if (!frame) {
        frame = SpriteFrame::create(texture, e.rect, e.rotated, e.offset, e.originalSize);
        frame->setName(e.name);
      }
      _frames[name] = frame;
    }
  }
  return true;
}

void SpriteFrameCache::add(const std::string& name, SpriteFrame* frame) {
  if (!frame) {
    warn("sprite frame cache: no frame given for '%s'", name.c_str());
    return;
  }
  if (frame->name().empty()) frame->setName(name);
  _frames[name] = frame;
}

SpriteFrame* SpriteFrameCache::get(const std::string& name) const {
  auto it = _frames.find(name);
  if (it != _frames.end()) return it->second.get();
  warn("sprite frame cache: no frame '%s'", name.c_str());
  return nullptr;
}

// The sheet's name list is left alone, so hasSheet() stays true and another addSheet() brings the
// frame back.
void SpriteFrameCache::remove(const std::string& name) {
  _frames.erase(name);
}

void SpriteFrameCache::removeSheet(const std::string& plistFile) {
  const std::string key = FileUtils::getInstance().fullPath(plistFile);
  auto it = _sheetNames.find(key);
  if (it != _sheetNames.end()) {
    for (const std::string& name : it->second) _frames.erase(name);
    _sheetNames.erase(it);
    return;
  }
  // Never added, so the names come from the plist itself; the texture is not needed for that. A
  // sheet that cannot be read has no entries and removes nothing.
  const Sheet sheet = readSheet(plistFile);
  for (const SheetEntry& e : sheet.entries) {
    _frames.erase(e.name);
    for (const std::string& alias : e.aliases) _frames.erase(alias);
  }
}

bool SpriteFrameCache::hasSheet(const std::string& plistFile) const {
  return _sheetNames.count(FileUtils::getInstance().fullPath(plistFile)) != 0;
}

void SpriteFrameCache::removeAll() {
  // The frames live in the local until the function returns, so they are released only after both
  // maps are empty.
  auto frames = std::move(_frames);
  _frames.clear();
  _sheetNames.clear();
}

}  // namespace engine
