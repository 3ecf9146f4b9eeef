#pragma once

// Failing disks for tests: a write step made to fail in the engine's file writer, a small tmpfs
// that can be filled or made read-only (needs mount rights; tests skip without them), and a
// child process under a file-size limit (works for any user).

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/asset/FileUtils.h"

namespace diskfaults {

using Step = engine::FileUtils::WriteStep;

inline const char* stepName(Step step) {
  switch (step) {
    case Step::Open:
      return "open";
    case Step::Write:
      return "write";
    case Step::Sync:
      return "sync";
    case Step::Close:
      return "close";
    case Step::Rename:
      return "rename";
  }
  return "?";
}

// Each step failing as a disk makes it fail.
struct StepFault {
  Step step;
  int error;
};
inline const std::vector<StepFault>& everyStepFailing() {
  static const std::vector<StepFault> faults = {{Step::Open, ENOSPC},
                                                {Step::Write, ENOSPC},
                                                {Step::Sync, EIO},
                                                {Step::Close, EDQUOT},
                                                {Step::Rename, EROFS}};
  return faults;
}

// While it lives, `step` fails with `error` for every file whose path contains `pathPart`.
class ScopedWriteFault {
 public:
  ScopedWriteFault(Step step, int error, std::string pathPart = "") {
    engine::FileUtils::setWriteFault(
        [this, step, error, part = std::move(pathPart)](Step s, const std::string& path) {
          if (s != step || path.find(part) == std::string::npos) return 0;
          ++_hits;
          return error;
        });
  }
  ~ScopedWriteFault() { engine::FileUtils::setWriteFault(nullptr); }
  ScopedWriteFault(const ScopedWriteFault&) = delete;
  ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;

  int hits() const { return _hits; }

 private:
  std::atomic<int> _hits{0};
};

// A tmpfs of `bytes` on the existing folder `dir`, in a mount namespace of this thread's own
// (children started from here see it; nothing else does, and it goes with the process).
class ScopedTmpfs {
 public:
  explicit ScopedTmpfs(std::string dir, size_t bytes = 64 * 1024) : _dir(std::move(dir)) {
    if (::unshare(CLONE_NEWNS) != 0) {
      _unavailable = std::string("no mount namespace: ") + std::strerror(errno);
      return;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      _unavailable = std::string("mounts cannot be made private: ") + std::strerror(errno);
      return;
    }
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", _dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      _unavailable = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    _mounted = true;
  }
  ~ScopedTmpfs() {
    if (_mounted) ::umount2(_dir.c_str(), MNT_DETACH);
  }
  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

  // Empty when mounted, else why not (the test then skips with it).
  const std::string& unavailable() const { return _unavailable; }

  // Takes every free byte with a filler file: new files can still be created, not written.
  void fill() {
    const int fd = ::open((_dir + "/.filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    const std::vector<char> block(4096, 'f');
    size_t piece = block.size();
    while (piece > 0) {  // whole blocks, then smaller pieces down to the last byte
      if (::write(fd, block.data(), piece) < 0) piece /= 2;
    }
    ::close(fd);
  }
  bool makeReadOnly() {
    return ::mount(nullptr, _dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::string _dir;
  std::string _unavailable;
  bool _mounted = false;
};

// Runs `body` in a child process that may not grow any file past `bytes` (a write past it
// fails with EFBIG; SIGXFSZ is ignored); the body's result, or -1 when the child died.
inline int inChildWithFileSizeLimit(rlim_t bytes, const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The files of `dir` (names only), left-over temporaries included.
inline std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

inline bool anyTemporary(const std::string& dir) {
  for (const std::string& name : filesIn(dir)) {
    if (name.find(".tmp") != std::string::npos) return true;
  }
  return false;
}

}  // namespace diskfaults
