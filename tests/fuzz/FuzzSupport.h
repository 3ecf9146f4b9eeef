#pragma once

// What the fuzz targets share: a quiet log, a temporary folder of their own, and a copy of the
// built asset folder made of links in which a target puts its input in place of one file, so
// that the game reads it through its own loading code.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/asset/FileUtils.h"
#include "engine/base/Log.h"

namespace fuzz {

inline std::string text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Made once per process; removed when it ends. The targets keep theirs in statics that are
// never destroyed (the engine's singletons may look there while the process winds down), so
// the removal is also registered to run at exit.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/hangul-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    _path = made ? made : "/tmp";
    if (made) removeAtExit(_path);
  }
  ~TempFolder() {
    if (_path != "/tmp") remove(_path);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return _path; }

  // Writes `bytes` to `rel` inside the folder (replacing a link there) and returns its path.
  std::string write(const std::string& rel, const std::string& bytes) const {
    const std::filesystem::path file = std::filesystem::path(_path) / rel;
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    std::filesystem::remove(file, ignored);
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
  }

 private:
  static void remove(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  static void removeAtExit(const std::string& path) {
    static std::vector<std::string>* folders = [] {
      std::atexit([] {
        for (const std::string& f : *folders) remove(f);
      });
      return new std::vector<std::string>;
    }();
    folders->push_back(path);
  }

  std::string _path;
};

// Keeps the engine's log off standard error: bad input logs on every run (HANGUL_FUZZ_LOG=1
// shows it, to see what a target does with an input).
inline void quiet() {
  if (!getenv("HANGUL_FUZZ_LOG")) engine::setLogToStderr(false);
}

// The built asset folder as links in a temporary folder, made the search root; the writable
// folder is a sibling inside it.
class AssetMirror {
 public:
  AssetMirror() {
    namespace fs = std::filesystem;
    const fs::path source = HANGUL_ASSET_DIR;
    const fs::path root = fs::path(_folder.path()) / "assets";
    for (const auto& e : fs::recursive_directory_iterator(source)) {
      const fs::path to = root / fs::relative(e.path(), source);
      if (e.is_directory()) {
        fs::create_directories(to);
      } else {
        fs::create_directories(to.parent_path());
        fs::create_symlink(e.path(), to);
      }
    }
    _root = root.string();
    fs::create_directories(_folder.path() + "/data");
    engine::FileUtils::getInstance().setSearchRoot(_root);
    engine::FileUtils::getInstance().setWritablePath(_folder.path() + "/data");
  }
  const std::string& root() const { return _root; }
  std::string dataFolder() const { return _folder.path() + "/data"; }
  // Puts `bytes` in place of the asset `rel` ("game9_1/A/data.json").
  void replace(const std::string& rel, const std::string& bytes) const {
    _folder.write("assets/" + rel, bytes);
  }

 private:
  TempFolder _folder;
  std::string _root;
};

}  // namespace fuzz
