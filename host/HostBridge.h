#pragma once

// The bridge to the host activity the game runs in. One interface; the program picks the
// implementation at start (JNI on a phone, the desktop one in a window, the recording one in
// tests and scripted runs) and installs it with setBridge().

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/base/Observers.h"

namespace host {

// Every method of the host activity the game calls.
enum class Method {
  IsWifiConnected,
  IsNetWorkConnected,
  GetVersionCode,
  GetPackageID,
  ShowWebView,
  MoveWebView,
  MoveAppStore,
  MoveYoutube,
  ForceUpdateApp,
};

// What the host's method returns, read from the last part of its JNI signature.
enum class ResultKind { Void, Bool, Int, String };

struct MethodInfo {
  Method method;
  const char* name;       // the Java method name, also used in traces
  const char* signature;  // the JNI signature
  ResultKind result;
  int argumentCount;  // string arguments
};

const MethodInfo& methodInfo(Method method);
const std::vector<MethodInfo>& allMethods();
// By Java name ("isWifiConnectedJNI"); empty for an unknown name.
std::optional<Method> methodByName(const std::string& name);

// One call as it went out: the method and its string arguments.
struct Call {
  Method method;
  std::vector<std::string> args;
};

// A host answer; monostate for void methods.
using Answer = std::variant<std::monostate, bool, int, std::string>;

using CallObserver = std::function<void(const Call& call)>;

class HostBridge {
 public:
  virtual ~HostBridge() = default;

  // Each returns nothing (or false for the void calls) when the host lacks the method; the
  // caller then applies its own default.
  std::optional<bool> isWifiConnected();
  std::optional<bool> isNetWorkConnected();
  std::optional<int> getVersionCode();
  std::optional<std::string> getPackageID();
  bool showWebView(const std::string& url);
  bool moveWebView(const std::string& url);
  bool moveAppStore(const std::string& target);
  bool moveYoutube(const std::string& link);
  bool forceUpdateApp();

  // Observers see every call before it goes to the host (the desktop trace).
  engine::ObserverToken addCallObserver(CallObserver observer) {
    return _observers.add(std::move(observer));
  }
  void removeCallObserver(engine::ObserverToken token) { _observers.remove(token); }

 protected:
  // Runs one call on the host. Empty when the method cannot be found; otherwise an answer of
  // the method's ResultKind.
  virtual std::optional<Answer> invoke(const Call& call) = 0;

 private:
  std::optional<Answer> call(Method method, std::vector<std::string> args);
  template <typename T>
  std::optional<T> typed(Method method);

  engine::ObserverList<const Call&> _observers;
};

struct AppConfig;

// How a host that is not a phone (the desktop's, the browser's) answers: who the app is from
// the app's settings file, the network state from `wifi` and `online`, and every page (the
// maker's, the store's, videos) through `open`.
struct PageHost {
  std::function<bool()> wifi;
  std::function<bool()> online;
  std::function<void(const std::string& url)> open;
};
std::optional<Answer> answerAsPageHost(const Call& call, const AppConfig& config,
                                       const PageHost& host);

// The active bridge. Before the program sets one, a bridge whose every method is missing
// answers, so the game's defaults apply.
HostBridge& bridge();
void setBridge(std::shared_ptr<HostBridge> bridge);

// The host's resume entry point lands here from whatever thread the host uses. The handler is
// handed to the main-thread queue the program set (the engine scheduler's, so it runs at the
// start of the next frame), or run at once when no queue is set.
using MainThreadQueue = std::function<void(std::function<void()> function)>;
void setMainThreadQueue(MainThreadQueue queue);
void setResumeHandler(std::function<void()> handler);
void hostResumed();

// Ends the process with the status; the handler runs first (the desktop trace writes its exit
// line there).
void setExitHandler(std::function<void(int status)> handler);
[[noreturn]] void exitApp(int status);

}  // namespace host
