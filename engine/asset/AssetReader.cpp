/*
 * Reads, lists and checks packaged files by names relative to a root. FolderReader puts its root
 * before a name and leaves the work to two helpers, one that walks folders and one that reads a
 * whole file under a size limit. LinkedReader wraps another reader: it swaps a copy's name for
 * that of the file holding its bytes, then passes the call on, and adds the copies' names to
 * listings. Its link table is built beforehand by parse, which keeps a lookup to a single step.
 */
#include "engine/asset/AssetReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace engine {
namespace {

// Appends the files of the folder at `path` (empty: the working folder), named `prefix` plus
// their own name, and with `subfolders` those below it.
void listInto(const std::string& path, const std::string& prefix, bool subfolders,
              std::vector<std::string>& files) {
  // Path and entry names are joined as they are, so a path that isn't empty must end in '/'. A
  // folder that cannot be opened adds nothing.
  DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
  if (!dir) return;
  std::vector<std::string> inner;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // stat follows symbolic links, so a link to a file is listed as a file; a dangling link or an
    // entry deleted meanwhile is passed over.
    if (::stat((path + name).c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode)) files.push_back(prefix + name);
    if (S_ISDIR(st.st_mode) && subfolders) inner.push_back(name + "/");
  }
  ::closedir(dir);
  // Descending only after closedir keeps one folder open at a time, however deep the tree. Prefix
  // "a/" and sub "b/" name a file "a/b/c.png".
  for (const std::string& sub : inner) listInto(path + sub, prefix + sub, true, files);
}

// Closes a descriptor when it goes.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// The whole regular file at `path`, `name` in the reasons. Opened without blocking (a FIFO
// would wait for a writer) and checked before a byte is read; reading stops once past the
// limit, so a file that grows meanwhile is refused too.
ReadStatus readWhole(const std::string& path, const std::string& name,
                                size_t maxBytes, std::string& out, std::string* why) {
  out.clear();
  // Clears what was read so far, so a failed read never hands back part of a file.
  const auto fail = [&](const std::string& reason) {
    out.clear();
    if (why) *why = reason;
    return ReadStatus::Failed;
  };
  // A name cut at a NUL would open another file.
  const char* badName = path.empty()                            ? "empty name"
                        : path.find('\0') != std::string::npos ? "a NUL in the name"
                                                                : nullptr;
  const int fd =
      badName ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const std::string reason =
        "cannot open file '" + name + "' (" + (badName ? badName : std::strerror(errno)) + ")";
    // With a bad name open was never called and errno means nothing, so badName is tested first.
    // Only ENOENT counts as Missing; a denied permission, say, is Failed.
    if (!badName && errno == ENOENT) {
      if (why) *why = reason;
      return ReadStatus::Missing;
    }
    return fail(reason);
  }
  const FdCloser closer{fd};
  struct stat st {};
  // Asks the open descriptor rather than the path, so the answer holds for the very file read
  // below even if the name is given to another one meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    return fail("file '" + name + "' refused: not a regular file");
  }
  const std::string tooLarge =
      "file '" + name + "' refused: more than the limit of " + std::to_string(maxBytes) + " bytes";
  if (static_cast<uint64_t>(st.st_size) > maxBytes) return fail(tooLarge);
  try {
    out.reserve(static_cast<size_t>(st.st_size));
    char buffer[64 * 1024];
    while (true) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      // A signal came before any data was read; the read is simply tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail("cannot read file '" + name + "' (" + std::strerror(errno) + ")");
      if (n == 0) break;
      // Tested before appending, so out never grows past the limit. A file of exactly maxBytes
      // passes: with a limit of 100000, reads of 65536 and 34464 add up to the limit, and the next
      // read returns 0 and ends the loop.
      if (out.size() + static_cast<size_t>(n) > maxBytes) return fail(tooLarge);
      out.append(buffer, static_cast<size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    return fail("file '" + name + "' refused: no memory for its " + std::to_string(st.st_size) +
                " bytes");
  }
  return ReadStatus::Ok;
}

}  // namespace

FolderReader::FolderReader(const std::string& root) : _root(root) {
  // Names are appended directly, so "assets" must become "assets/". An empty root stays empty,
  // since a '/' would turn relative names into full paths.
  if (!_root.empty() && _root.back() != '/') _root += '/';
}

ReadStatus FolderReader::read(const std::string& name, size_t maxBytes, std::string& out,
                              std::string* why) const {
  return readWhole(_root + name, name, maxBytes, out, why);
}

bool FolderReader::exists(const std::string& name) const {
  // A name cut at a NUL would be another file's.
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  struct stat st {};
  return ::stat((_root + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> FolderReader::list(const std::string& folder, bool subfolders) const {
  std::vector<std::string> files;
  // The folder is also the prefix, so the names come back relative to the root and can be passed
  // to read.
  listInto(_root + folder, folder, subfolders, files);
  return files;
}

LinkedReader::LinkedReader(std::shared_ptr<const AssetReader> inner,
                           std::map<std::string, std::string> links)
    : _inner(std::move(inner)), _links(std::move(links)) {}

std::map<std::string, std::string> LinkedReader::parse(const std::string& text,
                                                       std::vector<std::string>* problems) {
  std::map<std::string, std::string> links;
  const auto relative = [](const std::string& name) {
    return !name.empty() && name[0] != '/' && name.find('\0') == std::string::npos &&
           name.find('\t') == std::string::npos;
  };
  size_t start = 0;
  // Blank rows are counted too, so a reported number matches the line in the text.
  for (int line = 1; start < text.size(); ++line) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string row = text.substr(start, end - start);
    start = end + 1;
    if (row.empty()) continue;
    const size_t tab = row.find('\t');
    const std::string name = tab == std::string::npos ? row : row.substr(0, tab);
    // A row without a tab gets an empty target, and one with a second tab keeps it in the target;
    // the check below turns both away.
    const std::string target = tab == std::string::npos ? "" : row.substr(tab + 1);
    if (!relative(name) || !relative(target) || name == target) {
      if (problems) {
        problems->push_back(std::string(kLinksFile) + ":" + std::to_string(line) +
                            ": not a name and its target apart from a tab");
      }
      continue;
    }
    links[name] = target;
  }
  // Done once all rows are in, as a target may be listed as a copy further down. With a -> b and b
  // -> c, a is dropped because b is itself a key, and b -> c stays.
  for (auto it = links.begin(); it != links.end();) {
    if (!links.count(it->second)) {
      ++it;
      continue;
    }
    if (problems) {
      problems->push_back(std::string(kLinksFile) + ": " + it->first + ": its target " +
                          it->second + " is itself a copy");
    }
    it = links.erase(it);
  }
  return links;
}

// Returns either the argument itself or a string inside the map, so the result must not outlive
// the name passed in.
const std::string& LinkedReader::target(const std::string& name) const {
  const auto it = _links.find(name);
  return it == _links.end() ? name : it->second;
}

ReadStatus LinkedReader::read(const std::string& name, size_t maxBytes, std::string& out,
                              std::string* why) const {
  const std::string& file = target(name);
  const ReadStatus status = _inner->read(file, maxBytes, out, why);
  // target returns its own argument when there is no link, so differing addresses mean a copy was
  // asked for. The reason then names both the file and the copy.
  if (status != ReadStatus::Ok && why && &file != &name) *why += " for its copy '" + name + "'";
  return status;
}

bool LinkedReader::exists(const std::string& name) const {
  return _inner->exists(target(name));
}

std::vector<std::string> LinkedReader::list(const std::string& folder, bool subfolders) const {
  std::vector<std::string> files = _inner->list(folder, subfolders);
  // The map is sorted, so the names that begin with the folder stand together from here on; an
  // empty folder matches every link.
  for (auto it = _links.lower_bound(folder);
       it != _links.end() && it->first.compare(0, folder.size(), folder) == 0; ++it) {
    // A '/' past the folder's own name means a deeper file: for "a/", "a/x.png" is always listed,
    // "a/b/y.png" only with subfolders.
    if (subfolders || it->first.find('/', folder.size()) == std::string::npos) {
      files.push_back(it->first);
    }
  }
  return files;
}

std::string LinkedReader::locate(const std::string& name) const {
  return _inner->locate(target(name));
}

}  // namespace engine
