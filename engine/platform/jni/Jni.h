#pragma once

// What every native call into or out of a JVM needs: the calling thread's environment, local
// references that go with their scope, exceptions cleared, and text between the game's UTF-8
// and Java's UTF-16 (the JVM's own "modified UTF-8" differs for characters outside the basic
// plane).

#include <jni.h>

#include <string>

namespace engine::jni {

// The calling thread's environment, attaching the thread for the rest of its life when it is
// not attached yet (a worker pool thread reading an asset); null when it cannot be attached.
JNIEnv* threadEnv(JavaVM* vm);

// A local reference that goes when the scope ends.
class LocalRef {
 public:
  LocalRef(JNIEnv* env, jobject ref) : _env(env), _ref(ref) {}
  ~LocalRef() {
    if (_ref) _env->DeleteLocalRef(_ref);
  }
  LocalRef(const LocalRef&) = delete;
  LocalRef& operator=(const LocalRef&) = delete;
  LocalRef(LocalRef&& other) noexcept : _env(other._env), _ref(other._ref) { other._ref = nullptr; }
  jobject get() const { return _ref; }

 private:
  JNIEnv* _env;
  jobject _ref;
};

// Clears a pending Java exception; true when there was one.
bool clearException(JNIEnv* env);

// Bad UTF-8 becomes U+FFFD, and so does a lone surrogate.
std::u16string utf8ToUtf16(const std::string& text);
std::string utf16ToUtf8(const std::u16string& text);
// A new Java string (a local reference), null when the JVM cannot make it.
jstring newString(JNIEnv* env, const std::string& utf8);
// The text of a Java string; empty for null.
std::string stringOf(JNIEnv* env, jstring text);

}  // namespace engine::jni
