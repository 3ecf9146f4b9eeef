// The JNI bridge against a real JVM running the Java stand-ins of the host activity.

#include <gtest/gtest.h>
#include <jni.h>

#include <functional>
#include <string>
#include <vector>

#include "host/jni/JniBridge.h"
#include "tests/host/StartedJvm.h"

namespace {

constexpr const char* kLacking = "com/hangulcourse/game/lacking/AppActivity";

JavaVM* vm() {
  return hosttest::startedJvm(HANGUL_JAVA_CLASSES);
}

// GetEnv succeeds only on a thread attached to the JVM, as the thread that created it is;
// elsewhere this returns null.
JNIEnv* env() {
  void* e = nullptr;
  vm()->GetEnv(&e, JNI_VERSION_1_8);
  return static_cast<JNIEnv*>(e);
}

// Goes through UTF-16 because NewStringUTF expects modified UTF-8, which writes characters beyond
// the basic plane differently. The caller deletes the returned local reference.
jstring javaString(const std::string& utf8) {
  const std::u16string wide = host::utf8ToUtf16(utf8);
  return env()->NewString(reinterpret_cast<const jchar*>(wide.data()),
                          static_cast<jsize>(wide.size()));
}

// Calls a static void or object method of the stand-in activity; fails the test on a Java
// exception.
jobject callStatic(const char* name, const char* signature, ...) {
  JNIEnv* e = env();
  jclass cls = e->FindClass(host::JniBridge::kActivityClass);
  jmethodID m = cls ? e->GetStaticMethodID(cls, name, signature) : nullptr;
  jobject result = nullptr;
  if (m) {
    va_list args;
    va_start(args, signature);
    // The return type follows the ')': in "(Z)V" that is at index 2, so index 3 holds 'V' and the
    // void call is used.
    if (signature[std::string(signature).find(')') + 1] == 'V') {
      e->CallStaticVoidMethodV(cls, m, args);
    } else {
      result = e->CallStaticObjectMethodV(cls, m, args);
    }
    va_end(args);
  }
  // Also catches a failed class or method lookup, which skips the call above but leaves an error
  // pending. It is cleared because most JNI calls are not allowed while one is pending.
  if (e->ExceptionCheck()) {
    e->ExceptionDescribe();
    e->ExceptionClear();
    ADD_FAILURE() << "Java threw in " << name;
  }
  if (cls) e->DeleteLocalRef(cls);
  return result;
}

std::string takeCalls() {
  jstring s = static_cast<jstring>(callStatic("takeCalls", "()Ljava/lang/String;"));
  const jsize n = env()->GetStringLength(s);
  std::u16string wide(static_cast<size_t>(n), u'\0');
  env()->GetStringRegion(s, 0, n, reinterpret_cast<jchar*>(wide.data()));
  env()->DeleteLocalRef(s);
  return host::utf16ToUtf8(wide);
}

// The casts matter: variadic arguments are not converted to the Java parameter types, so each must
// already have the type the signature names.
void answer(bool wifi, bool network, int version, const std::string& packageId) {
  jstring pkg = javaString(packageId);
  callStatic("answer", "(ZZILjava/lang/String;)V", jboolean(wifi), jboolean(network), jint(version),
             pkg);
  env()->DeleteLocalRef(pkg);
}

class JniBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(vm(), nullptr) << "the JVM did not start";
    callStatic("setNoActivity", "(Z)V", JNI_FALSE);
    callStatic("setThrowing", "(Z)V", JNI_FALSE);
    answer(false, false, 0, "");
    takeCalls();
  }
  // Constructed before SetUp runs, so vm() is asked for here first; the assertion in SetUp then
  // reports a JVM that did not start.
  host::JniBridge _bridge{vm()};
};

TEST_F(JniBridgeTest, EachMethodReachesTheActivityWithItsArgument) {
  answer(true, true, 42, "com.hangulcourse.game");
  EXPECT_EQ(_bridge.isWifiConnected(), true);
  EXPECT_EQ(_bridge.isNetWorkConnected(), true);
  EXPECT_EQ(_bridge.getVersionCode(), 42);
  EXPECT_EQ(_bridge.getPackageID(), "com.hangulcourse.game");
  EXPECT_TRUE(_bridge.showWebView("https://a.example/terms"));
  EXPECT_TRUE(_bridge.moveWebView("https://a.example/event"));
  EXPECT_TRUE(_bridge.moveAppStore("com.other.app"));
  EXPECT_TRUE(_bridge.moveYoutube("https://video.example/channel"));
  EXPECT_TRUE(_bridge.forceUpdateApp());
  EXPECT_EQ(takeCalls(),
            "isWifiConnectedJNI\nisNetWorkConnectedJNI\ngetVersionCodeJni\ngetPackageID\n"
            "showWebViewJNI(https://a.example/terms)\nmoveWebView(https://a.example/event)\n"
            "moveAppStoreJNI(com.other.app)\nmoveYoutubeJni(https://video.example/channel)\n"
            "forceUpdateAppJNI\n");

  // False, a negative number and an empty string are real answers and must stay distinct from the
  // nullopt of a failed call.
  answer(false, false, -5, "");
  EXPECT_EQ(_bridge.isWifiConnected(), false);
  EXPECT_EQ(_bridge.isNetWorkConnected(), false);
  EXPECT_EQ(_bridge.getVersionCode(), -5);
  EXPECT_EQ(_bridge.getPackageID(), "");
}

TEST_F(JniBridgeTest, StringsRoundTripInKoreanAndBeyondTheBasicPlane) {
  // The last four bytes are one character that takes two UTF-16 units, so a conversion that works
  // unit by unit would break it.
  const std::string text = "https://a.example/한글/약관?q=가나다&e=\xF0\x9F\x98\x80";
  answer(false, true, 1, "한글.게임");
  EXPECT_EQ(_bridge.getPackageID(), "한글.게임");
  _bridge.moveWebView(text);
  EXPECT_EQ(takeCalls(), "getPackageID\nmoveWebView(" + text + ")\n");
}

TEST_F(JniBridgeTest, LookupFailuresGiveNothingAndLeaveNoPendingException) {
  // This class answers getPackageID but not the others, so one failed lookup must not spoil the
  // methods that do exist.
  host::JniBridge lacking(vm(), kLacking);
  EXPECT_EQ(lacking.getPackageID(), "old.host");
  EXPECT_EQ(lacking.isWifiConnected(), std::nullopt);
  EXPECT_EQ(lacking.isNetWorkConnected(), std::nullopt);
  EXPECT_EQ(lacking.getVersionCode(), std::nullopt);  // declared with another signature
  EXPECT_FALSE(lacking.showWebView("https://a.example/"));
  EXPECT_FALSE(lacking.forceUpdateApp());
  EXPECT_FALSE(env()->ExceptionCheck());

  host::JniBridge noClass(vm(), "com/hangulcourse/game/Missing");
  EXPECT_EQ(noClass.getPackageID(), std::nullopt);
  EXPECT_FALSE(env()->ExceptionCheck());

  // Switched back before the next part, which would otherwise get nullopt for this reason and not
  // for the exception.
  callStatic("setNoActivity", "(Z)V", JNI_TRUE);
  EXPECT_EQ(_bridge.isWifiConnected(), std::nullopt);
  callStatic("setNoActivity", "(Z)V", JNI_FALSE);

  callStatic("setThrowing", "(Z)V", JNI_TRUE);
  EXPECT_EQ(_bridge.getPackageID(), std::nullopt);
  EXPECT_FALSE(_bridge.moveAppStore("x"));
  EXPECT_FALSE(env()->ExceptionCheck());
}

TEST_F(JniBridgeTest, CallsReleaseTheirLocalReferences) {
  // A local reference the bridge kept would keep its string alive: the test thread never
  // returns to Java, so nothing would free it.
  auto collected = [] {
    JNIEnv* e = env();
    jclass cls = e->FindClass(host::JniBridge::kActivityClass);
    jmethodID m = e->GetStaticMethodID(cls, "lastStringCollected", "()Z");
    const bool done = e->CallStaticBooleanMethod(cls, m) == JNI_TRUE;
    e->DeleteLocalRef(cls);
    return done;
  };
  _bridge.showWebView("https://a.example/argument");
  EXPECT_TRUE(collected()) << "the argument string";
  answer(false, true, 1, "com.result");
  _bridge.getPackageID();
  EXPECT_TRUE(collected()) << "the returned string";
  takeCalls();
}

TEST_F(JniBridgeTest, ResumeEntryPointQueuesTheHandlerForTheMainThread) {
  std::vector<std::function<void()>> queued;
  int resumed = 0;
  // Both lambdas refer to locals of this test, so both are removed before it returns.
  host::setMainThreadQueue([&](std::function<void()> f) { queued.push_back(std::move(f)); });
  host::setResumeHandler([&] { ++resumed; });

  callStatic("loadGame", "()V");
  callStatic("resume", "()V");
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(resumed, 0);  // nothing runs on the host's thread
  queued[0]();
  EXPECT_EQ(resumed, 1);

  // The handler is looked up when the queued step runs: a menu that went meanwhile is not called.
  callStatic("resume", "()V");
  host::setResumeHandler(nullptr);
  queued[1]();
  EXPECT_EQ(resumed, 1);
  host::setMainThreadQueue(nullptr);
}

}  // namespace
