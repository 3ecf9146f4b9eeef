/*
 * Bridges native threads and strings to a JVM. threadEnv() finds or attaches the calling thread's
 * environment, which the string functions then take as an argument. Text crosses as UTF-16 with an
 * explicit length, so a NUL inside it does not end it.
 */
#include "engine/platform/jni/Jni.h"

#include "engine/text/Utf8.h"

namespace engine::jni {
namespace {

// Detaches a thread we attached when it ends, so the JVM can shut down.
struct AttachedThread {
  JavaVM* vm = nullptr;
  ~AttachedThread() {
    if (vm) vm->DetachCurrentThread();
  }
};
// Its vm stays null on a thread the JVM already knew, so threadEnv() leaves no detach behind for
// threads it did not attach itself.
thread_local AttachedThread t_attached;

}  // namespace

JNIEnv* threadEnv(JavaVM* vm) {
  if (!vm) return nullptr;
  void* e = nullptr;
  const jint rc = vm->GetEnv(&e, JNI_VERSION_1_6);
  if (rc == JNI_OK) return static_cast<JNIEnv*>(e);
  if (rc != JNI_EDETACHED) return nullptr;
  JNIEnv* attached = nullptr;
  if (vm->AttachCurrentThread(reinterpret_cast<void**>(&attached), nullptr) != JNI_OK) {
    return nullptr;
  }
  t_attached.vm = vm;
  return attached;
}

bool clearException(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

std::u16string utf8ToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (char32_t cp : decodeUtf8(text)) {
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here: the top ten bits give 0xD83D and the low ten 0xDE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string utf16ToUtf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    appendUtf8(out, cp);  // a lone surrogate becomes U+FFFD
  }
  return out;
}

jstring newString(JNIEnv* env, const std::string& utf8) {
  const std::u16string wide = utf8ToUtf16(utf8);
  jstring s =
      env->NewString(reinterpret_cast<const jchar*>(wide.data()), static_cast<jsize>(wide.size()));
  // A failed NewString leaves an exception pending, and most JNI calls are not allowed until it is
  // cleared.
  if (clearException(env)) return nullptr;
  return s;
}

std::string stringOf(JNIEnv* env, jstring text) {
  if (!text) return std::string();
  const jsize n = env->GetStringLength(text);
  std::u16string wide(static_cast<size_t>(n), u'\0');
  env->GetStringRegion(text, 0, n, reinterpret_cast<jchar*>(wide.data()));
  return utf16ToUtf8(wide);
}

}  // namespace engine::jni
