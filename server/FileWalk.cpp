/*
 * Walks a folder tree through error codes instead of exceptions; an error while stepping to the
 * next entry ends the walk without a report.
 */
#include "server/FileWalk.h"

namespace hangulserver {

void forEachFile(const std::string& dir,
                 const std::function<void(const std::filesystem::path& path,
                                          const std::filesystem::path& relative)>& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) {
      file(it->path(), it->path().lexically_relative(dir));
    }
    // Drops the error of an entry that could not be examined, so the loop condition judges only
    // the step.
    ec.clear();
  }
}

}  // namespace hangulserver
