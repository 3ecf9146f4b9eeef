#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/asset/SpriteFrame.h"
#include "engine/base/RefPtr.h"

namespace engine {

// Sprite frames by name, filled from sprite sheets: a plist in the common texture-packer XML
// formats 1, 2 and 3 plus its texture. Main thread only.
class SpriteFrameCache {
 public:
  static SpriteFrameCache& getInstance();

  // Adds every frame of the sheet; a name already taken by another sheet is replaced. Loading a
  // sheet again keeps the frames it gave before (sprites keep showing the same objects) and
  // only restores the ones removed since. An empty `textureFile` takes the texture the plist
  // names, else the plist's name with ".png". False, with a log line naming the file, when the
  // plist or the texture cannot be read; frames with bad entries are skipped and logged.
  bool addSheet(const std::string& plistFile, const std::string& textureFile = "");

  // Adds or replaces one frame.
  void add(const std::string& name, SpriteFrame* frame);
  // Null (and a log line) when there is no frame of that name.
  SpriteFrame* get(const std::string& name) const;
  bool has(const std::string& name) const { return _frames.count(name) != 0; }

  void remove(const std::string& name);
  // Removes the frames the sheet lists (read again if it was never added).
  void removeSheet(const std::string& plistFile);
  // The sheet was added and not removed since.
  bool hasSheet(const std::string& plistFile) const;
  void removeAll();
  size_t size() const { return _frames.size(); }

  // One entry of a sheet as the plist gives it (exposed for tools and tests).
  struct SheetEntry {
    std::string name;
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size originalSize;
    std::vector<std::string> aliases;  // format 3: more names for the same frame
  };
  struct Sheet {
    bool ok = false;
    int format = 0;
    std::string textureFile;  // as the plist's metadata names it, may be empty
    std::vector<SheetEntry> entries;
  };
  // Parses a plist file. Entries that do not parse are left out and logged.
  static Sheet readSheet(const std::string& plistFile);
  static Sheet parseSheet(const std::string& xml, const std::string& plistFile);

 private:
  SpriteFrameCache() = default;
  std::map<std::string, RefPtr<SpriteFrame>> _frames;
  std::map<std::string, std::vector<std::string>> _sheetNames;  // by plist full path
};

}  // namespace engine
