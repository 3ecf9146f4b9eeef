#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// How reading a whole file ended.
enum class ReadStatus { Ok, Missing, Failed };

// Where the game's packaged files are read from: a folder on the desktop and the web page, the
// host on a phone (its packaged assets). Names are relative to the asset root
// ("splash.png", "game9_1/A/data.json"). Any thread.
class AssetReader {
 public:
  virtual ~AssetReader() = default;

  // `name` whole into `out`: only a regular file (never a folder or a device), of at most
  // `maxBytes`. Missing means no such file; otherwise a failure puts into *why a line naming
  // the file as given ("cannot open file 'x' (...)", "file 'x' refused: ...").
  virtual ReadStatus read(const std::string& name, size_t maxBytes, std::string& out,
                          std::string* why) const = 0;
  // A regular file of that name is there.
  virtual bool exists(const std::string& name) const = 0;
  // The files of `folder` ("" for the root, else ending in '/'), each named as the folder is
  // plus its own name; with `subfolders` those below it too. In no particular order; empty
  // when the folder cannot be read.
  virtual std::vector<std::string> list(const std::string& folder, bool subfolders) const = 0;
  // The name the engine keys and logs what it read by, which it may hand back to read: a full
  // path of the file system (a folder's), or a name this reader reads as `name` (the host's).
  virtual std::string locate(const std::string& name) const = 0;
};

// Files in a folder of the file system. An empty root takes names as paths: relative to the
// working folder, or full paths (the writable folder's files).
class FolderReader : public AssetReader {
 public:
  explicit FolderReader(const std::string& root);

  ReadStatus read(const std::string& name, size_t maxBytes, std::string& out,
                  std::string* why) const override;
  bool exists(const std::string& name) const override;
  std::vector<std::string> list(const std::string& folder, bool subfolders) const override;
  std::string locate(const std::string& name) const override { return _root + name; }

  // The root, ending in '/' unless empty.
  const std::string& root() const { return _root; }

 private:
  std::string _root;
};

// The asset folder keeps one copy of files that are byte for byte the same (a character's
// skeleton on every story page of both courses): its index kLinksFile names each left-out copy
// and the file that holds its bytes, one "NAME<tab>TARGET" a line. Every name the game uses
// stays valid: a copy reads, lists and exists as its target, and locates where the target
// does, so the caches that key by location (textures, skeletons, fonts) hold one of each.
class LinkedReader : public AssetReader {
 public:
  static constexpr const char* kLinksFile = "links.txt";

  // `links`: name -> target, both names of `inner`.
  LinkedReader(std::shared_ptr<const AssetReader> inner, std::map<std::string, std::string> links);

  // The index as the builder writes it. A line that is not two relative names apart from a
  // tab, or whose target is itself a copy, is left out, with a line naming it in *problems.
  static std::map<std::string, std::string> parse(const std::string& text,
                                                  std::vector<std::string>* problems);

  ReadStatus read(const std::string& name, size_t maxBytes, std::string& out,
                  std::string* why) const override;
  bool exists(const std::string& name) const override;
  std::vector<std::string> list(const std::string& folder, bool subfolders) const override;
  std::string locate(const std::string& name) const override;

 private:
  const std::string& target(const std::string& name) const;

  std::shared_ptr<const AssetReader> _inner;
  std::map<std::string, std::string> _links;
};

}  // namespace engine
