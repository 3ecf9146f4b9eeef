#include "host/jni/JniBridge.h"

#include <vector>

#include "engine/base/Log.h"
#include "engine/text/Utf8.h"

namespace host {
namespace {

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
bool clearException(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

// Detaches a thread we attached when it ends, so the JVM can shut down.
struct AttachedThread {
  JavaVM* vm = nullptr;
  ~AttachedThread() {
    if (vm) vm->DetachCurrentThread();
  }
};
thread_local AttachedThread t_attached;

}  // namespace

JniBridge::JniBridge(JavaVM* vm, std::string activityClass)
    : _vm(vm), _activityClass(std::move(activityClass)) {}

JNIEnv* JniBridge::env() {
  void* e = nullptr;
  const jint rc = _vm->GetEnv(&e, JNI_VERSION_1_6);
  if (rc == JNI_OK) return static_cast<JNIEnv*>(e);
  if (rc != JNI_EDETACHED) return nullptr;
  JNIEnv* attached = nullptr;
  if (_vm->AttachCurrentThread(reinterpret_cast<void**>(&attached), nullptr) != JNI_OK) {
    return nullptr;
  }
  t_attached.vm = _vm;
  return attached;
}

std::optional<Answer> JniBridge::invoke(const Call& call) {
  JNIEnv* e = env();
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
    const std::u16string wide = utf8ToUtf16(a);
    jstring s =
        e->NewString(reinterpret_cast<const jchar*>(wide.data()), static_cast<jsize>(wide.size()));
    if (clearException(e) || !s) return std::nullopt;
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
        const jstring js = static_cast<jstring>(result.get());
        const jsize n = e->GetStringLength(js);
        std::u16string wide(static_cast<size_t>(n), u'\0');
        e->GetStringRegion(js, 0, n, reinterpret_cast<jchar*>(wide.data()));
        text = utf16ToUtf8(wide);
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

std::u16string utf8ToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (char32_t cp : engine::decodeUtf8(text)) {
    if (cp >= 0x10000) {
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
    engine::appendUtf8(out, cp);  // a lone surrogate becomes U+FFFD
  }
  return out;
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
