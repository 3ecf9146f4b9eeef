#pragma once

// The host activity reached through JNI. Each call looks the activity up afresh, calls the
// method by name and signature, and drops every local reference it made.

#include <jni.h>

#include <string>

#include "engine/platform/jni/Jni.h"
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
  JavaVM* _vm;
  std::string _activityClass;
};

// Text between the game's UTF-8 and Java's UTF-16.
using engine::jni::utf16ToUtf8;
using engine::jni::utf8ToUtf16;

}  // namespace host
