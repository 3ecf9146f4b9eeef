/*
 * Reads assets by calling size, read and list on a Java object. The constructor pins that object
 * and looks up its methods once; each later call fetches the environment of whatever thread it
 * runs on. read() measures through sizeOf() before it asks for the bytes, so a file over the limit
 * is refused before the host loads it. Java exceptions are cleared after each call and turned into
 * a status or an empty result.
 */
#include "engine/platform/jni/JniAssetReader.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "engine/platform/jni/Jni.h"

namespace engine {
namespace {

constexpr long long kMissing = -1;
// Lies outside the host's own answers of -1 and -2, so read() can tell a silent host from a
// missing file. A folder's -2 passes both of those tests and is caught by the size < 0 check.
constexpr long long kUnasked = -3;

}  // namespace

JniAssetReader::JniAssetReader(JavaVM* vm, jobject reader) : _vm(vm) {
  JNIEnv* env = jni::threadEnv(vm);
  if (!env || !reader) return;
  // The reference passed in may be local to one native call and one thread; the global one stays
  // valid on every thread until the destructor deletes it.
  _reader = env->NewGlobalRef(reader);
  jni::LocalRef cls(env, env->GetObjectClass(reader));
  // A failed lookup throws in Java. Clearing that lets the next lookup run, and the null id left
  // behind disables just the operations that need it.
  const auto method = [&](const char* name, const char* signature) {
    jmethodID id = env->GetMethodID(static_cast<jclass>(cls.get()), name, signature);
    return jni::clearException(env) ? nullptr : id;
  };
  _size = method("size", "(Ljava/lang/String;)J");
  _read = method("read", "(Ljava/lang/String;)[B");
  _list = method("list", "(Ljava/lang/String;)[Ljava/lang/String;");
}

JniAssetReader::~JniAssetReader() {
  JNIEnv* env = jni::threadEnv(_vm);
  if (env && _reader) env->DeleteGlobalRef(_reader);
}

long long JniAssetReader::sizeOf(JNIEnv* env, const std::string& name) const {
  if (!env || !_size) return kUnasked;
  jni::LocalRef text(env, jni::newString(env, name));
  if (!text.get()) return kUnasked;
  const jlong size = env->CallLongMethod(_reader, _size, text.get());
  return jni::clearException(env) ? kUnasked : static_cast<long long>(size);
}

ReadStatus JniAssetReader::read(const std::string& name, size_t maxBytes, std::string& out,
                                std::string* why) const {
  out.clear();
  const auto fail = [&](const std::string& reason) {
    out.clear();
    if (why) *why = reason;
    return ReadStatus::Failed;
  };
  // A name cut at a NUL would name another file.
  if (name.find('\0') != std::string::npos) {
    return fail("cannot open file '" + name + "' (a NUL in the name)");
  }
  JNIEnv* env = jni::threadEnv(_vm);
  const long long size = sizeOf(env, name);
  if (size == kMissing) {
    if (why) *why = "cannot open file '" + name + "' (" + std::strerror(ENOENT) + ")";
    return ReadStatus::Missing;
  }
  if (size == kUnasked || !_read) {
    return fail("cannot open file '" + name + "' (the host did not answer)");
  }
  if (size < 0) return fail("file '" + name + "' refused: not a regular file");
  const std::string tooLarge =
      "file '" + name + "' refused: more than the limit of " + std::to_string(maxBytes) + " bytes";
  // The cast is sound because negative sizes have returned by now; a -2 would turn into a huge
  // unsigned number.
  if (static_cast<unsigned long long>(size) > maxBytes) return fail(tooLarge);
  jni::LocalRef text(env, jni::newString(env, name));
  // Without a name string the host is not called, and the null result ends in the failure below.
  jni::LocalRef bytes(env, text.get() ? env->CallObjectMethod(_reader, _read, text.get()) : nullptr);
  // clearException() comes first in the test: were the null check first, a throwing call would
  // return with its exception still pending.
  if (jni::clearException(env) || !bytes.get()) return fail("cannot read file '" + name + "'");
  const auto array = static_cast<jbyteArray>(bytes.get());
  const jsize length = env->GetArrayLength(array);
  // It may have grown since it was measured.
  if (static_cast<size_t>(length) > maxBytes) return fail(tooLarge);
  try {
    out.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return fail("file '" + name + "' refused: no memory for its " + std::to_string(length) +
                " bytes");
  }
  env->GetByteArrayRegion(array, 0, length, reinterpret_cast<jbyte*>(out.data()));
  return ReadStatus::Ok;
}

bool JniAssetReader::exists(const std::string& name) const {
  // A folder's -2 counts as not existing here, just as a missing file does.
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  return sizeOf(jni::threadEnv(_vm), name) >= 0;
}

std::vector<std::string> JniAssetReader::list(const std::string& folder, bool subfolders) const {
  std::vector<std::string> files;
  JNIEnv* env = jni::threadEnv(_vm);
  if (env && _list) listInto(env, folder, subfolders, files);
  return files;
}

void JniAssetReader::listInto(JNIEnv* env, const std::string& folder, bool subfolders,
                              std::vector<std::string>& files) const {
  jni::LocalRef text(env, jni::newString(env, folder));
  if (!text.get()) return;
  jni::LocalRef names(env, env->CallObjectMethod(_reader, _list, text.get()));
  if (jni::clearException(env) || !names.get()) return;
  const auto array = static_cast<jobjectArray>(names.get());
  const jsize n = env->GetArrayLength(array);
  std::vector<std::string> inner;
  for (jsize i = 0; i < n; ++i) {
    // Released on each pass, so a folder with many entries does not pile up local references.
    jni::LocalRef entry(env, env->GetObjectArrayElement(array, i));
    const std::string name = jni::stringOf(env, static_cast<jstring>(entry.get()));
    if (name.empty() || name == "./" || name == "../") continue;
    if (name.back() == '/') {
      if (subfolders) inner.push_back(name);
    } else {
      files.push_back(folder + name);
    }
  }
  // Subfolders wait until the loop is done, so a folder's own files come before deeper ones. With
  // folder "a/" and entries "c/" and "b.png", "a/b.png" is added first and then "a/c/" is listed.
  for (const std::string& sub : inner) listInto(env, folder + sub, true, files);
}

}  // namespace engine
