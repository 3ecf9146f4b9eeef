#pragma once

// The init answers of every situation, read once from the answers folder:
//   <situation>/<language>.json            for every package
//   <situation>/<package>/<language>.json  for one package
// A request's package and language only select among what was read; they never form a path.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hangulserver {

// Where a promoted app's or an event's picture lives on this server (path below the pictures).
struct PictureOf {
  std::map<std::string, std::string> promotions;  // target -> picture path
  std::map<std::string, std::string> events;      // event name -> picture path
};

class Answers {
 public:
  // Every file below `dir`; false with *error naming the folder when none can be read.
  bool load(const std::string& dir, std::string* error);

  bool hasSituation(const std::string& situation) const;
  std::vector<std::string> situations() const;

  // The body for one request: "{server}" replaced by `serverUrl`, and, when the file is a JSON
  // object with a "time" key, "time" set to `nowMs`. Other files go out as they are (the broken
  // and the empty situations).
  std::optional<std::string> answer(const std::string& situation, const std::string& package,
                                    const std::string& language, const std::string& serverUrl,
                                    int64_t nowMs) const;

  // The pictures the answers name, for the statistics page.
  PictureOf pictures() const;

 private:
  // (situation, package or "", language) -> file text
  std::map<std::string, std::string> _files;
};

}  // namespace hangulserver
