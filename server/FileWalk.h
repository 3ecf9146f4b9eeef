#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace hangulserver {

// Calls `file` with each regular file below `dir` (its path, and the path relative to `dir`).
// What cannot be looked at (a link to itself, a folder that does not open) is left out: a
// throw would end the program that embeds the server, on the thread that reads its files.
void forEachFile(const std::string& dir,
                 const std::function<void(const std::filesystem::path& path,
                                          const std::filesystem::path& relative)>& file);

}  // namespace hangulserver
