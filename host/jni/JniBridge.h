#pragma once

// The host activity reached through JNI. Each call looks the activity up afresh, calls the
// method by name and signature, and drops every local reference it made.

#include <jni.h>

#include <string>

#include "host/HostBridge.h"

namespace host {

class JniBridge : public HostBridge {
 public:
  // The activity's class, as FindClass names it.
  static constexpr const char* kActivityClass = "com/hangulcourse/game/AppActivity";

  explicit JniBridge(JavaVM* vm, std::string activityClass = kActivityClass);

 protected:
  std::optional<Answer> invoke(const Call& call) override;

 private:
  // The calling thread's environment, attaching the thread for its lifetime when needed.
  JNIEnv* env();

  JavaVM* _vm;
  std::string _activityClass;
};

// Text conversions between the game's UTF-8 and Java's UTF-16 (the JVM's own "modified UTF-8"
// differs for characters outside the basic plane). Bad UTF-8 becomes U+FFFD.
std::u16string utf8ToUtf16(const std::string& text);
std::string utf16ToUtf8(const std::u16string& text);

}  // namespace host
