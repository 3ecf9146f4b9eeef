/*
 * Routes file reads to one of two readers and replaces files on disk so that a failed write leaves
 * the old one. A name starting with '/' goes to the file system reader, any other to the current
 * asset reader; the read calls add size limits and the choice between logging a failure and
 * handing its text back. _mutex guards the asset reader, the writable path and the set of names
 * already logged, while the injected write fault has a mutex of its own because the writing
 * functions are static. Writing runs open, write, sync, close and rename in that order, then syncs
 * the folder.
 */
#include "engine/asset/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <utility>

#include "engine/base/Log.h"
#include "engine/base/ReadLimits.h"

namespace engine {
namespace {

// An empty folder stays empty, since "/" would turn the asset root into the root of the file
// system.
std::string withSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// "/data/a.xml" gives "/data", "/a.xml" gives "/" and a bare "a.xml" gives ".", so the result can
// always be opened as a folder name.
std::string parentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::mutex& faultMutex() {
  static std::mutex m;
  return m;
}

FileUtils::WriteFault& writeFault() {
  static FileUtils::WriteFault fault;
  return fault;
}

// The errno a test injects into `step`, or 0.
int injectedError(FileUtils::WriteStep step, const std::string& path) {
  FileUtils::WriteFault fault;
  {
    // Only the copy is made under the lock. The fault runs after it is released, so it may itself
    // call setWriteFault without deadlocking.
    std::lock_guard<std::mutex> lock(faultMutex());
    fault = writeFault();
  }
  return fault ? fault(step, path) : 0;
}

// One step: false with errno set when the injected fault or the call itself fails.
template <typename Call>
bool runStep(FileUtils::WriteStep step, const std::string& path, Call call) {
  if (const int error = injectedError(step, path)) {
    errno = error;
    return false;
  }
  return call();
}

// write() may take fewer bytes than asked: of 10 bytes it may take 4, and the next turn offers the
// other 6. The fault is asked again on each turn, and an injected EINTR is retried like a real
// one. With size 0 the Write step never runs.
bool writeAll(int fd, const char* data, size_t size, const std::string& path) {
  while (size > 0) {
    ssize_t n = -1;
    const bool wrote = runStep(FileUtils::WriteStep::Write, path, [&] {
      n = ::write(fd, data, size);
      return n >= 0;
    });
    if (!wrote) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

FileUtils& FileUtils::getInstance() {
  // Never destroyed: a detached worker reading ahead (a skeleton's files) may still ask for a
  // path while the process exits.
  static FileUtils* instance = new FileUtils;
  return *instance;
}

const AssetReader& FileUtils::fileSystem() {
  static const FolderReader* files = new FolderReader("");  // never destroyed, as FileUtils
  return *files;
}

void FileUtils::setSearchRoot(const std::string& dir) {
  setAssetReader(std::make_shared<FolderReader>(dir));
}

void FileUtils::setAssetReader(std::shared_ptr<const AssetReader> reader) {
  if (!reader) reader = std::make_shared<FolderReader>("");
  std::string text, why;
  // The index is read through the plain reader, before any wrapping. When it is missing or
  // unreadable, that reader is used as it is.
  const ReadStatus index =
      reader->read(LinkedReader::kLinksFile, limits::kTextFileBytes, text, &why);
  if (index == ReadStatus::Failed) warn("%s", why.c_str());
  if (index == ReadStatus::Ok) {
    std::vector<std::string> problems;
    std::map<std::string, std::string> links = LinkedReader::parse(text, &problems);
    for (const std::string& problem : problems) warn("%s", problem.c_str());
    reader = std::make_shared<LinkedReader>(std::move(reader), std::move(links));
  }
  // Reading and parsing are done before the lock is taken, so other threads keep using the old
  // reader meanwhile. The reader and the failure set change together.
  std::lock_guard<std::mutex> lock(_mutex);
  _assets = std::move(reader);
  _failed.clear();
}

// The caller gets shared ownership, so a reader replaced by setAssetReader during a read lives
// until that read ends.
std::shared_ptr<const AssetReader> FileUtils::assetReader() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _assets;
}

bool FileUtils::firstFailure(const std::string& name) const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _failed.insert(name).second;
}

std::string FileUtils::searchRoot() const {
  return assetReader()->locate("");
}

// The file system reader is returned as a shared_ptr that owns nothing, which works only because
// fileSystem() is never destroyed. An empty name counts as relative, as listFiles needs for the
// asset root.
std::shared_ptr<const AssetReader> FileUtils::readerFor(const std::string& name) const {
  // Full paths (the writable folder's files, and names the asset folder's reader made full)
  // are the file system's; only relative names are assets.
  if (!name.empty() && name[0] == '/') return {std::shared_ptr<const AssetReader>(), &fileSystem()};
  return assetReader();
}

std::string FileUtils::fullPath(const std::string& name) const {
  if (name.empty() || name[0] == '/') return name;
  return assetReader()->locate(name);
}

bool FileUtils::exists(const std::string& name) const {
  return !name.empty() && readerFor(name)->exists(name);
}

ReadStatus FileUtils::read(const std::string& name, size_t maxBytes, std::string& out,
                           std::string* why) const {
  if (name.empty()) {
    out.clear();
    if (why) *why = "cannot open file '' (empty name)";
    return ReadStatus::Failed;
  }
  return readerFor(name)->read(name, maxBytes, out, why);
}

bool FileUtils::readFile(const std::string& name, std::string& out, size_t maxBytes,
                         std::string* error) const {
  std::string why;
  const ReadStatus status = read(name, maxBytes, out, &why);
  if (status == ReadStatus::Ok) return true;
  // firstFailure is asked only when this call would log. A worker that takes the text through
  // `error` therefore does not use up the one log line for that name.
  if (error) {
    *error = why;
  } else if (firstFailure(name)) {
    warn("%s", why.c_str());
  }
  return false;
}

ReadStatus FileUtils::readRegularFile(const std::string& path, size_t maxBytes, std::string& out,
                                      std::string* why) {
  return fileSystem().read(path, maxBytes, out, why);
}

std::vector<uint8_t> FileUtils::readBytes(const std::string& name) const {
  std::vector<uint8_t> bytes;
  readBytes(name, bytes, nullptr);
  return bytes;
}

bool FileUtils::readBytes(const std::string& name, std::vector<uint8_t>& out,
                          std::string* error) const {
  std::string data;
  // No size limit applies here, unlike readText. The result tells a failed read from an empty
  // file, which the vector alone cannot.
  const bool ok = readFile(name, data, std::numeric_limits<size_t>::max(), error);
  out.assign(data.begin(), data.end());
  return ok;
}

std::string FileUtils::readText(const std::string& name) const {
  std::string data;
  readFile(name, data, limits::kTextFileBytes);
  return data;
}

bool FileUtils::readText(const std::string& name, std::string& out, std::string* error) const {
  return readFile(name, out, limits::kTextFileBytes, error);
}

std::vector<std::string> FileUtils::listFiles(const std::string& folder, bool subfolders) const {
  const std::string prefix = withSlash(folder);
  std::vector<std::string> files = readerFor(prefix)->list(prefix, subfolders);
  std::sort(files.begin(), files.end());  // once, over the whole tree
  return files;
}

void FileUtils::setWritablePath(const std::string& dir) {
  // Files in it are named by their full path, which a relative folder would turn into a name
  // under the asset root.
  std::string absolute = dir;
  // With the current directory "/home/u", "data" becomes "/home/u/data/". An empty `dir` stays
  // empty, which makes writablePath() fall back to the default.
  if (!dir.empty() && dir[0] != '/') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd)) absolute = withSlash(cwd) + dir;
  }
  std::lock_guard<std::mutex> lock(_mutex);
  _writablePath = withSlash(absolute);
  _writableMade = false;
}

std::string FileUtils::writablePath() const {
  std::lock_guard<std::mutex> lock(_mutex);
  if (_writablePath.empty()) {
    _writablePath = withSlash(defaultWritablePath());
  }
  // The flag stays false after a failure, so the next call tries again and warns again; the path
  // is returned either way. The lock is held throughout, so two threads cannot both do the
  // first-use set-up.
  if (!_writableMade) {
    _writableMade = makeDirectories(_writablePath);
    if (!_writableMade) warn("cannot create writable folder '%s'", _writablePath.c_str());
  }
  return _writablePath;
}

std::string FileUtils::defaultWritablePath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, since the result must be a full path to be read from the
  // file system.
  if (xdg && xdg[0] == '/') return withSlash(xdg) + "hangul/";
  const char* home = std::getenv("HOME");
  if (home && home[0]) return withSlash(home) + ".local/share/hangul/";
  return "/tmp/hangul/";
}

bool FileUtils::makeDirectories(const std::string& dir) {
  if (dir.empty()) return false;
  std::string path;
  size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 skips a leading '/'. "/a/b" makes "/a", then "/a/b" when no slash is
    // left and substr takes the whole string.
    pos = dir.find('/', pos + 1);
    path = dir.substr(0, pos);
    if (path.empty()) continue;
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also what mkdir reports for an ordinary file of that name, so only this check proves
  // that a folder is there.
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void FileUtils::setWriteFault(WriteFault fault) {
  std::lock_guard<std::mutex> lock(faultMutex());
  writeFault() = std::move(fault);
}

bool FileUtils::writeFileAtomically(const std::string& path, const void* data, size_t size,
                                    std::string* why) {
  // The name cut at the NUL would be another file.
  if (path.find('\0') != std::string::npos) {
    log("cannot write file '%s\\0...': a NUL in the name", path.c_str());
    if (why) *why = "a NUL in the name";
    return false;
  }
  // One temporary name per process: two processes sharing a data folder cannot tear each other.
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  const char* failed = nullptr;  // the step that failed, for the log line
  int error = 0;
  // Keeps the first failure only, and copies errno at once, before the later close can overwrite
  // it.
  const auto check = [&](bool ok, const char* step) {
    if (!ok && !failed) {
      failed = step;
      error = errno;
    }
    return ok;
  };

  int fd = -1;
  if (check(runStep(WriteStep::Open, path,
                    [&] {
                      // O_TRUNC empties a temporary left behind by an earlier run that had the
                      // same process id.
                      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                      return fd >= 0;
                    }),
            "open")) {
    // Full disks often fail only at the sync or the close, so both count.
    check(writeAll(fd, static_cast<const char*>(data), size, path), "write") &&
        check(runStep(WriteStep::Sync, path, [&] { return ::fsync(fd) == 0; }), "sync");
    // Not done through runStep, which would skip the real close on an injected fault and leak the
    // descriptor. errno is set after the close so that the injected value is the one reported.
    const int injected = injectedError(WriteStep::Close, path);
    const bool closed = ::close(fd) == 0;  // closed even when a failure is injected
    if (injected) errno = injected;
    check(closed && !injected, "close");
    // Renaming after any failed step would put an incomplete file over the good one.
    if (!failed) {
      check(runStep(WriteStep::Rename, path,
                    [&] { return ::rename(temp.c_str(), path.c_str()) == 0; }),
            "rename");
    }
  }
  if (failed) {
    const std::string reason = std::string(failed) + " failed (" + std::strerror(error) + ")";
    log("cannot write file '%s': %s", path.c_str(), reason.c_str());
    if (why) *why = reason;
    // fd keeps its number after the close, so here it tells whether this call opened the
    // temporary. After a failed open there is nothing of its own to remove.
    if (fd >= 0) ::unlink(temp.c_str());
    return false;
  }
  // The rename must reach the disk too; if the folder cannot be synced the file is still whole.
  const int dirFd = ::open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0 || ::fsync(dirFd) != 0) {
    log("file '%s' written, but its folder cannot be synced (%s)", path.c_str(),
        std::strerror(errno));
  }
  if (dirFd >= 0) ::close(dirFd);
  return true;
}

}  // namespace engine
