#include "engine/asset/SpriteFrameCache.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>

#include "engine/asset/FileUtils.h"
#include "engine/asset/TextureCache.h"
#include "engine/base/Log.h"

namespace engine {
namespace {

// The value element that follows <key>name</key> in a plist <dict>.
pugi::xml_node dictValue(const pugi::xml_node& dict, const char* name) {
  for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
    if (std::strcmp(key.child_value(), name) == 0) return key.next_sibling();
  }
  return {};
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
    if (end == p || n == count || !std::isfinite(v)) return false;
    out[n++] = v;
    p = end;
  }
  return n == count;
}

struct EntryReader {
  const std::string& plist;
  const std::string& name;
  const pugi::xml_node& dict;
  bool ok = true;

  void fail(const char* key, const char* why) {
    if (ok) log("plist '%s': frame '%s': %s '%s'", plist.c_str(), name.c_str(), why, key);
    ok = false;
  }
  Rect rect(const char* key) {
    float v[4] = {};
    pugi::xml_node node = dictValue(dict, key);
    if (!node) {
      fail(key, "missing");
    } else if (!parseNumbers(node.child_value(), v, 4) || v[0] < 0 || v[1] < 0 || v[2] < 0 ||
               v[3] < 0) {
      fail(key, "bad");
    }
    return {v[0], v[1], v[2], v[3]};
  }
  Vec2 point(const char* key, bool required) {
    float v[2] = {};
    pugi::xml_node node = dictValue(dict, key);
    if (!node) {
      if (required) fail(key, "missing");
    } else if (!parseNumbers(node.child_value(), v, 2)) {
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
    pugi::xml_node node = dictValue(dict, key);
    if (!node) return false;
    if (std::strcmp(node.name(), "true") == 0) return true;
    if (std::strcmp(node.name(), "false") != 0) fail(key, "bad");
    return false;
  }
};

int guessFormat(const pugi::xml_node& frames) {
  pugi::xml_node first = frames.child("dict");
  if (dictValue(first, "textureRect")) return 3;
  if (dictValue(first, "rotated")) return 2;
  return 1;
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
    log("plist '%s': file not found", plistFile.c_str());
    return {};
  }
  return parseSheet(files.readText(plistFile), plistFile);
}

SpriteFrameCache::Sheet SpriteFrameCache::parseSheet(const std::string& xml,
                                                     const std::string& plistFile) {
  Sheet sheet;
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
  if (!parsed) {
    log("plist '%s': not valid XML (%s at offset %td)", plistFile.c_str(), parsed.description(),
        parsed.offset);
    return sheet;
  }
  const pugi::xml_node root = doc.child("plist").child("dict");
  const pugi::xml_node frames = dictValue(root, "frames");
  if (!root || std::strcmp(frames.name(), "dict") != 0) {
    log("plist '%s': no 'frames' dictionary", plistFile.c_str());
    return sheet;
  }
  const pugi::xml_node metadata = dictValue(root, "metadata");
  const pugi::xml_node formatNode = dictValue(metadata, "format");
  sheet.format = formatNode ? formatNode.text().as_int(-1) : guessFormat(frames);
  if (sheet.format < 1 || sheet.format > 3) {
    log("plist '%s': unsupported format %d", plistFile.c_str(), sheet.format);
    return sheet;
  }
  for (const char* key : {"realTextureFileName", "textureFileName"}) {
    const pugi::xml_node node = dictValue(metadata, key);
    if (node && node.child_value()[0]) {
      sheet.textureFile = node.child_value();
      break;
    }
  }

  for (pugi::xml_node key = frames.child("key"); key; key = key.next_sibling("key")) {
    SheetEntry entry;
    entry.name = key.child_value();
    const pugi::xml_node dict = key.next_sibling();
    if (std::strcmp(dict.name(), "dict") != 0 || entry.name.empty()) {
      log("plist '%s': frame '%s' is not a dictionary", plistFile.c_str(), entry.name.c_str());
      continue;
    }
    EntryReader r{plistFile, entry.name, dict};
    if (sheet.format == 3) {
      entry.rect = r.rect("textureRect");
      entry.rotated = r.flag("textureRotated");
      entry.offset = r.point("spriteOffset", false);
      entry.originalSize = r.size("spriteSourceSize");
      const pugi::xml_node aliases = dictValue(dict, "aliases");
      for (pugi::xml_node a = aliases.child("string"); a; a = a.next_sibling("string")) {
        if (a.child_value()[0]) entry.aliases.emplace_back(a.child_value());
      }
    } else {
      entry.rect = r.rect("frame");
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
      texturePath = directoryOf(plistFile) + sheet.textureFile;
    } else {
      const size_t dot = plistFile.rfind('.');
      texturePath = plistFile.substr(0, dot) + ".png";
    }
  }
  Texture* texture = TextureCache::getInstance().load(texturePath);
  if (!texture) {
    log("plist '%s': texture '%s' cannot be loaded", plistFile.c_str(), texturePath.c_str());
    return false;
  }

  const std::string key = FileUtils::getInstance().fullPath(plistFile);
  const bool again = _sheetNames.count(key) != 0;
  std::vector<std::string>& names = _sheetNames[key];
  names.clear();
  for (const SheetEntry& e : sheet.entries) {
    // The stored region must lie inside the texture.
    const float w = e.rotated ? e.rect.size.height : e.rect.size.width;
    const float h = e.rotated ? e.rect.size.width : e.rect.size.height;
    if (e.rect.origin.x + w > static_cast<float>(texture->pixelsWide()) ||
        e.rect.origin.y + h > static_cast<float>(texture->pixelsHigh())) {
      log("plist '%s': frame '%s' lies outside the %dx%d texture", plistFile.c_str(),
          e.name.c_str(), texture->pixelsWide(), texture->pixelsHigh());
      continue;
    }
    SpriteFrame* frame = nullptr;
    std::vector<std::string> all = e.aliases;
    all.insert(all.begin(), e.name);
    for (const std::string& name : all) {
      names.push_back(name);
      if (again && has(name)) continue;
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
    log("sprite frame cache: no frame given for '%s'", name.c_str());
    return;
  }
  if (frame->name().empty()) frame->setName(name);
  _frames[name] = frame;
}

SpriteFrame* SpriteFrameCache::get(const std::string& name) const {
  auto it = _frames.find(name);
  if (it != _frames.end()) return it->second.get();
  log("sprite frame cache: no frame '%s'", name.c_str());
  return nullptr;
}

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
  const Sheet sheet = readSheet(plistFile);
  for (const SheetEntry& e : sheet.entries) {
    _frames.erase(e.name);
    for (const std::string& alias : e.aliases) _frames.erase(alias);
  }
}

void SpriteFrameCache::removeAll() {
  auto frames = std::move(_frames);
  _frames.clear();
  _sheetNames.clear();
}

}  // namespace engine
