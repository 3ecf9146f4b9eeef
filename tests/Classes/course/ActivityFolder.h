#pragma once

// A built activity folder seen through a temporary copy of links, for failure cases: some of
// its files replaced by a test's own text, others left out. The copy's path (with its final
// "/") takes the place of the activity folder, e.g. "game9_1/C/".

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace gametest {

class ActivityFolder {
 public:
  // `folder` is relative to the asset root; `replaced` maps a file of it to its new text;
  // files in `missing` are left out.
  ActivityFolder(const std::string& folder, const std::map<std::string, std::string>& replaced,
                 const std::set<std::string>& missing = {}) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/hangul-activity-XXXXXX";
    _root = mkdtemp(pattern);
    const fs::path source = fs::path(HANGUL_ASSET_DIR) / folder;
    for (const auto& e : fs::recursive_directory_iterator(source)) {
      const std::string rel = fs::relative(e.path(), source).generic_string();
      const fs::path to = fs::path(_root) / rel;
      if (e.is_directory()) {
        fs::create_directories(to);
      } else if (!missing.count(rel) && !replaced.count(rel)) {
        fs::create_symlink(e.path(), to);
      }
    }
    for (const auto& [rel, text] : replaced) {
      fs::create_directories((fs::path(_root) / rel).parent_path());
      std::ofstream(fs::path(_root) / rel) << text;
    }
  }
  ~ActivityFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(_root, ignored);
  }
  ActivityFolder(const ActivityFolder&) = delete;
  ActivityFolder& operator=(const ActivityFolder&) = delete;

  std::string path() const { return _root + "/"; }

 private:
  std::string _root;
};

}  // namespace gametest
