#pragma once

#include <jni.h>

#include <string>
#include <vector>

#include "engine/asset/AssetReader.h"

namespace engine {

// The assets a Java host serves, as a phone's activity serves its packaged ones. The host's
// reader is an object with these methods (names relative to the asset root):
//
//   long size(String name)       its size in bytes; -1 when there is no such file, -2 when it
//                                is there but no regular file (a folder)
//   byte[] read(String name)     the whole file, or null when it cannot be read
//   String[] list(String folder) the names of the regular files and the subfolders in a
//                                folder ("" the root, else ending in '/'), subfolders ending
//                                in '/'; null when it is no folder
//
// Any thread: a thread that does not belong to the JVM is attached for the rest of its life.
// A failure reads as the folder reader's would (same status, same line).
class JniAssetReader : public AssetReader {
 public:
  // Holds a global reference to `reader`. A reader that lacks a method reads nothing.
  JniAssetReader(JavaVM* vm, jobject reader);
  ~JniAssetReader() override;
  JniAssetReader(const JniAssetReader&) = delete;
  JniAssetReader& operator=(const JniAssetReader&) = delete;

  ReadStatus read(const std::string& name, size_t maxBytes, std::string& out,
                  std::string* why) const override;
  bool exists(const std::string& name) const override;
  std::vector<std::string> list(const std::string& folder, bool subfolders) const override;
  // Asset names stay as they are: nothing on the file system is behind them.
  std::string locate(const std::string& name) const override { return name; }

 private:
  // size(name) as the host answers it; -3 when the host could not be asked (no JVM, it threw).
  long long sizeOf(JNIEnv* env, const std::string& name) const;
  void listInto(JNIEnv* env, const std::string& folder, bool subfolders,
                std::vector<std::string>& files) const;

  JavaVM* _vm;
  jobject _reader = nullptr;  // global reference
  jmethodID _size = nullptr;
  jmethodID _read = nullptr;
  jmethodID _list = nullptr;
};

}  // namespace engine
