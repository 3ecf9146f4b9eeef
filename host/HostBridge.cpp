/*
 * Carries the app's requests to the host it runs on. The typed functions go through
 * HostBridge::call(), which tells the observers, lets the installed bridge answer through invoke()
 * and checks the answer's type against the kMethods table; a call without a usable answer comes
 * back as an empty optional or false. The bridge, the resume and exit handlers and the main-thread
 * queue sit in one shared State, filled by the setters. answerAsPageHost() builds answers from the
 * settings and a PageHost.
 */
#include "host/HostBridge.h"

#include <cstdlib>
#include <utility>

#include "engine/base/Log.h"
#include "host/AppConfig.h"

namespace host {
namespace {

// Rows must follow the numeric order of the Method enumerators, since methodInfo() uses the value
// as an index. The last number matches the count of parameters in the signature.
const std::vector<MethodInfo> kMethods = {
    {Method::IsWifiConnected, "isWifiConnectedJNI", "()Z", ResultKind::Bool, 0},
    {Method::IsNetWorkConnected, "isNetWorkConnectedJNI", "()Z", ResultKind::Bool, 0},
    {Method::GetVersionCode, "getVersionCodeJni", "()I", ResultKind::Int, 0},
    {Method::GetPackageID, "getPackageID", "()Ljava/lang/String;", ResultKind::String, 0},
    {Method::ShowWebView, "showWebViewJNI", "(Ljava/lang/String;)V", ResultKind::Void, 1},
    {Method::MoveWebView, "moveWebView", "(Ljava/lang/String;)V", ResultKind::Void, 1},
    {Method::MoveAppStore, "moveAppStoreJNI", "(Ljava/lang/String;)V", ResultKind::Void, 1},
    {Method::MoveYoutube, "moveYoutubeJni", "(Ljava/lang/String;)V", ResultKind::Void, 1},
    {Method::ForceUpdateApp, "forceUpdateAppJNI", "()V", ResultKind::Void, 0},
};

// Stands in until the program installs a bridge: the host has no methods at all.
class AbsentBridge : public HostBridge {
 protected:
  std::optional<Answer> invoke(const Call&) override { return std::nullopt; }
};

// The bridge starts as an AbsentBridge and setBridge() never stores null, so bridge() can
// dereference it unchecked.
struct State {
  std::shared_ptr<HostBridge> active = std::make_shared<AbsentBridge>();
  std::function<void()> resume;
  MainThreadQueue queue;
  std::function<void(int)> exit;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

const MethodInfo& methodInfo(Method method) {
  return kMethods[static_cast<size_t>(method)];
}

const std::vector<MethodInfo>& allMethods() {
  return kMethods;
}

std::optional<Method> methodByName(const std::string& name) {
  for (const MethodInfo& m : kMethods) {
    if (name == m.name) return m.method;
  }
  return std::nullopt;
}

std::optional<Answer> HostBridge::call(Method method, std::vector<std::string> args) {
  Call c{method, std::move(args)};
  // Observers hear of the call before the host does, so they also see calls that go unanswered.
  _observers.notify(c);
  std::optional<Answer> answer = invoke(c);
  if (!answer) return std::nullopt;
  const ResultKind kind = methodInfo(method).result;
  // A mismatch is logged and treated as no answer: an int returned for isWifiConnectedJNI, whose
  // kind is Bool, ends here.
  const bool fits = (kind == ResultKind::Void && std::holds_alternative<std::monostate>(*answer)) ||
                    (kind == ResultKind::Bool && std::holds_alternative<bool>(*answer)) ||
                    (kind == ResultKind::Int && std::holds_alternative<int>(*answer)) ||
                    (kind == ResultKind::String && std::holds_alternative<std::string>(*answer));
  if (!fits) {
    engine::log("host: %s answered with the wrong type", methodInfo(method).name);
    return std::nullopt;
  }
  return answer;
}

// T must be the type that belongs to the method's ResultKind, such as bool for Bool. call() has
// then already checked the variant, so std::get cannot throw.
template <typename T>
std::optional<T> HostBridge::typed(Method method) {
  std::optional<Answer> answer = call(method, {});
  if (!answer) return std::nullopt;
  return std::get<T>(*answer);
}

std::optional<bool> HostBridge::isWifiConnected() {
  return typed<bool>(Method::IsWifiConnected);
}

std::optional<bool> HostBridge::isNetWorkConnected() {
  return typed<bool>(Method::IsNetWorkConnected);
}

std::optional<int> HostBridge::getVersionCode() {
  return typed<int>(Method::GetVersionCode);
}

std::optional<std::string> HostBridge::getPackageID() {
  return typed<std::string>(Method::GetPackageID);
}

// True means the host answered with the empty value of a Void result; it does not tell whether a
// page appeared.
bool HostBridge::showWebView(const std::string& url) {
  return call(Method::ShowWebView, {url}).has_value();
}

bool HostBridge::moveWebView(const std::string& url) {
  return call(Method::MoveWebView, {url}).has_value();
}

bool HostBridge::moveAppStore(const std::string& target) {
  return call(Method::MoveAppStore, {target}).has_value();
}

bool HostBridge::moveYoutube(const std::string& link) {
  return call(Method::MoveYoutube, {link}).has_value();
}

bool HostBridge::forceUpdateApp() {
  return call(Method::ForceUpdateApp, {}).has_value();
}

// Do not keep the reference across setBridge(), which drops this module's hold on the old bridge.
HostBridge& bridge() {
  return *state().active;
}

// Null puts an AbsentBridge back, after which calls go unanswered.
void setBridge(std::shared_ptr<HostBridge> bridge) {
  state().active = bridge ? std::move(bridge) : std::make_shared<AbsentBridge>();
}

void setMainThreadQueue(MainThreadQueue queue) {
  state().queue = std::move(queue);
}

void setResumeHandler(std::function<void()> handler) {
  state().resume = std::move(handler);
}

// With a queue set, the handler is passed to it; without one it runs at once on the calling
// thread.
void hostResumed() {
  // The handler is looked up when it runs: the main menu may have gone meanwhile.
  auto run = [] {
    if (state().resume) state().resume();
  };
  if (state().queue) {
    state().queue(run);
  } else {
    run();
  }
}

void setExitHandler(std::function<void(int status)> handler) {
  state().exit = std::move(handler);
}

// The handler may end the program itself; if it is unset or returns, std::exit does so with the
// same status.
void exitApp(int status) {
  if (state().exit) state().exit(status);
  std::exit(status);
}

// Version and package come from the settings, network state and page opening from the host. The
// methods that open something end in monostate, the value call() demands for a Void result.
std::optional<Answer> answerAsPageHost(const Call& call, const AppConfig& config,
                                       const PageHost& host) {
  switch (call.method) {
    case Method::IsWifiConnected:
      return Answer(host.wifi());
    case Method::IsNetWorkConnected:
      return Answer(host.online());
    case Method::GetVersionCode:
      return Answer(config.versionCode);
    case Method::GetPackageID:
      return Answer(config.packageId);
    case Method::ShowWebView:
    case Method::MoveWebView:
    case Method::MoveYoutube:
      // at() throws std::out_of_range when the call carries no argument.
      host.open(call.args.at(0));
      break;
    case Method::MoveAppStore:
      host.open(config.storePage(call.args.at(0)));
      break;
    case Method::ForceUpdateApp:
      host.open(config.storePage(config.packageId));
      break;
  }
  return Answer(std::monostate{});
}

}  // namespace host
