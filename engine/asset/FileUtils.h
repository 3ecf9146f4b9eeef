#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/asset/AssetReader.h"

namespace engine {

// File access for the whole engine. Every relative name the game uses ("splash.png",
// "game9_1/A/data.json") is read through the asset reader (a folder, or the host's packaged
// assets); absolute names are files of the file system, taken as they are (pictures downloaded
// into the writable folder are named by their full path). The reader and the paths are set at
// start-up and may be used from any thread.
class FileUtils {
 public:
  using ReadStatus = engine::ReadStatus;

  static FileUtils& getInstance();

  // The assets are the folder `dir` (a FolderReader). Empty means the current directory. A
  // trailing '/' is added.
  void setSearchRoot(const std::string& dir);
  // The assets are read through `reader` (null: the current directory). Failures logged so far
  // are forgotten, as by setSearchRoot. Where the assets hold the index of their shared copies
  // (LinkedReader::kLinksFile), each copy's name reads as the file holding its bytes.
  void setAssetReader(std::shared_ptr<const AssetReader> reader);
  std::shared_ptr<const AssetReader> assetReader() const;
  // Where the asset reader locates the root: the folder, ending in '/'.
  std::string searchRoot() const;

  // Where a name lives: absolute names unchanged, others as the asset reader locates them (a
  // folder's full path). The file need not exist; exists() tells.
  std::string fullPath(const std::string& name) const;
  bool exists(const std::string& name) const;

  // The whole regular file `name`, of at most `maxBytes`, as AssetReader::read; asset names
  // through the asset reader, full paths from the file system. Any thread; never logs.
  ReadStatus read(const std::string& name, size_t maxBytes, std::string& out,
                  std::string* why) const;

  // The whole file. A missing or unreadable file gives an empty result and a log line naming it.
  std::vector<uint8_t> readBytes(const std::string& name) const;
  // The same, but a failure's log line goes into *error instead (worker threads must not log:
  // the line belongs to the frame that takes the result). Null logs as above.
  bool readBytes(const std::string& name, std::vector<uint8_t>& out, std::string* error) const;
  // Text is data for a reader (JSON, plist, atlas, XML): a file larger than
  // limits::kTextFileBytes is refused the same way.
  std::string readText(const std::string& name) const;
  // The same, its failure's line into *error (worker threads).
  bool readText(const std::string& name, std::string& out, std::string* error) const;

  // The game asks again for a file it lacks (a sound on every tap, the font of every label),
  // and the first line saying why is enough. True the first time `name` is passed since the
  // asset root was set: readers log a file they cannot use only then.
  bool firstFailure(const std::string& name) const;

  // The files of a folder ("game9_1/A/", "" for the asset root), each named as the folder is
  // plus its own name, in name order; with `subfolders` theirs too. Empty when the folder
  // cannot be read.
  std::vector<std::string> listFiles(const std::string& folder, bool subfolders) const;

  // The folder for settings and downloads, ending in '/'; created on first use. Defaults to the
  // per-user data folder ($XDG_DATA_HOME/hangul, else ~/.local/share/hangul).
  void setWritablePath(const std::string& dir);
  std::string writablePath() const;
  static std::string defaultWritablePath();

  // Replaces `path` atomically: a temporary beside it, flushed to disk, then renamed over it,
  // so a crash leaves the old or the new file, never a torn one. False (and a log line naming
  // the file, the step and the reason) when any step fails; the old file is then untouched
  // and the temporary removed. A full or read-only folder is such a failure, never a success.
  // `why`, when given, gets the step and the reason ("open failed (Read-only file system)").
  static bool writeFileAtomically(const std::string& path, const void* data, size_t size,
                                  std::string* why = nullptr);
  static bool writeFileAtomically(const std::string& path, const std::string& text,
                                  std::string* why = nullptr) {
    return writeFileAtomically(path, text.data(), text.size(), why);
  }

  // The steps of writeFileAtomically, each checked.
  enum class WriteStep { Open, Write, Sync, Close, Rename };
  // For tests of what a failing disk does: called before each step with the file being
  // replaced; a non-zero errno makes that step fail with it. Null (the default) injects none.
  using WriteFault = std::function<int(WriteStep step, const std::string& path)>;
  static void setWriteFault(WriteFault fault);

  // Reads the file at the path `path` of the file system whole, as every reader does: only a
  // regular file (a FIFO, a device or a folder may never end, a link to /dev/zero never does),
  // of at most `maxBytes`. Missing means no such file; Failed puts why into *why (the path
  // named). Any thread.
  static ReadStatus readRegularFile(const std::string& path, size_t maxBytes, std::string& out,
                                    std::string* why);

  // mkdir -p; true when the folder exists afterwards.
  static bool makeDirectories(const std::string& dir);

 private:
  FileUtils() = default;
  // Logs a failure, or puts its text into *error when given.
  bool readFile(const std::string& name, std::string& out, size_t maxBytes,
                std::string* error = nullptr) const;

  // Which reader holds `name`: the file system for a full path, else the asset reader.
  std::shared_ptr<const AssetReader> readerFor(const std::string& name) const;
  static const AssetReader& fileSystem();

  mutable std::mutex _mutex;
  std::shared_ptr<const AssetReader> _assets = std::make_shared<FolderReader>("");
  mutable std::string _writablePath;  // filled with the default on first use
  mutable bool _writableMade = false;
  mutable std::unordered_set<std::string> _failed;
};

}  // namespace engine
