#include "host/jni/JniBridge.h"

#include <vector>

#include "engine/base/Log.h"

namespace host {

using engine::jni::clearException;
using engine::jni::LocalRef;

JniBridge::JniBridge(JavaVM* vm, std::string activityClass)
    : _vm(vm), _activityClass(std::move(activityClass)) {}

std::optional<Answer> JniBridge::invoke(const Call& call) {
  JNIEnv* e = engine::jni::threadEnv(_vm);
  if (!e) return std::nullopt;
  const MethodInfo& info = methodInfo(call.method);

  // 1. The running activity from the class's static getter.
  LocalRef cls(e, e->FindClass(_activityClass.c_str()));
  if (clearException(e) || !cls.get()) return std::nullopt;
  const jclass activityClass = static_cast<jclass>(cls.get());
  const jmethodID getter =
      e->GetStaticMethodID(activityClass, "cppCall_logsth", "()Ljava/lang/Object;");
  if (clearException(e) || !getter) return std::nullopt;
  LocalRef activity(e, e->CallStaticObjectMethod(activityClass, getter));
  if (clearException(e) || !activity.get()) return std::nullopt;

  // 2. The method by name and signature, strings passed as new Java strings.
  const jmethodID method = e->GetMethodID(activityClass, info.name, info.signature);
  if (clearException(e) || !method) return std::nullopt;
  std::vector<LocalRef> strings;
  std::vector<jvalue> args;
  for (const std::string& a : call.args) {
    jstring s = engine::jni::newString(e, a);
    if (!s) return std::nullopt;
    strings.emplace_back(e, s);
    jvalue v;
    v.l = s;
    args.push_back(v);
  }
  const jvalue* argv = args.empty() ? nullptr : args.data();

  // 3. Every local reference is released by its LocalRef.
  Answer answer;
  switch (info.result) {
    case ResultKind::Void:
      e->CallVoidMethodA(activity.get(), method, argv);
      break;
    case ResultKind::Bool:
      answer = e->CallBooleanMethodA(activity.get(), method, argv) == JNI_TRUE;
      break;
    case ResultKind::Int:
      answer = static_cast<int>(e->CallIntMethodA(activity.get(), method, argv));
      break;
    case ResultKind::String: {
      LocalRef result(e, e->CallObjectMethodA(activity.get(), method, argv));
      std::string text;
      if (result.get() && !e->ExceptionCheck()) {
        text = engine::jni::stringOf(e, static_cast<jstring>(result.get()));
      }
      answer = std::move(text);
      break;
    }
  }
  if (clearException(e)) {
    engine::log("host: %s threw; taking its default", info.name);
    return std::nullopt;
  }
  return answer;
}

}  // namespace host

// The activity's native entry point, under the name the JVM looks up for
// AppActivity.nativeOnResumeCallback. The host calls it from its own thread.
extern "C" JNIEXPORT void JNICALL
Java_com_hangulcourse_game_AppActivity_nativeOnResumeCallback(JNIEnv*, jobject) {
  host::hostResumed();
}

// Lets a JVM find the entry point in a program that links this library statically
// (System.loadLibrary("hangul") then resolves names in the program itself).
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad_hangul(JavaVM*, void*) {
  return JNI_VERSION_1_8;
}
