/*
 * Holds the state shared across screens and wraps the calls to the host platform. Calls that leave
 * the app pass through leaveApp, which puts the parental gate in front when it is configured. The
 * popup functions keep three stored values in step: the index of the next popup, the time one was
 * last shown and the stamp of the configuration that the index belongs to.
 */
#include "Classes/app/Util.h"

#include <climits>

#include "Classes/app/AppDelegate.h"
#include "Classes/app/Settings.h"
#include "engine/asset/DataFolder.h"
#include "engine/asset/FileUtils.h"
#include "engine/store/SettingsStore.h"
#include "host/AppConfig.h"
#include "host/HostBridge.h"

namespace {

engine::SettingsStore& store() {
  return engine::SettingsStore::getInstance();
}

// What the version check reads when the host cannot tell: never older than the server's.
constexpr int kUnknownVersionCode = INT_MAX;

// Every call that leaves the app goes out here, behind the gate when the settings ask for it.
void leaveApp(std::function<bool()> call, LeaveSteps steps) {
  // Owns copies of the call and its steps, because behind the gate it runs after leaveApp has
  // returned. An empty step is skipped.
  auto go = [call = std::move(call), steps = std::move(steps)] {
    if (steps.before) steps.before();
    const bool opened = call();
    if (steps.after) steps.after(opened);
  };
  if (host::appConfig().parentalGate) {
    showParentalGate(std::move(go));
  } else {
    go();
  }
}

}  // namespace

Util* Util::s_player = nullptr;

Util* Util::getInstance() {
  // Made on first use with a plain null test and no lock, so the first call must not be made from
  // two threads at once.
  if (!s_player) s_player = new Util();
  return s_player;
}

Util::Util() {
  init();
}

// Resets the suffix, the game and toast pointers and the sound flag; the other fields keep their
// values if it is called again.
void Util::init() {
  _gameSuffix = "";
  _currentGame = nullptr;
  _currentToastBox = nullptr;
  _soundOn = store().getBool(settings::kIsBackSound, settings::kIsBackSoundDefault);
}

std::string Util::getLanguage() const {
  return settings::isKorean(settings::kIsKoreanInGetLanguage) ? "korean" : "english";
}

std::string Util::getOS() const {
  return "android";
}

std::string Util::getPackageID() const {
  return host::bridge().getPackageID().value_or("");
}

int Util::getVersionCode() const {
  // A host without an answer yields INT_MAX, which no server version can exceed.
  return host::bridge().getVersionCode().value_or(kUnknownVersionCode);
}

bool Util::isWifiConnected() const {
  // Without an answer Wi-Fi counts as absent, while the general network check below counts as
  // connected.
  return host::bridge().isWifiConnected().value_or(false);
}

bool Util::isNetWorkConnected() const {
  return host::bridge().isNetWorkConnected().value_or(true);
}

void Util::openNativeWebView(const std::string& url, LeaveSteps steps) {
  leaveApp([url] { return host::bridge().showWebView(url); }, std::move(steps));
}

void Util::moveEventWebView(const std::string& url, LeaveSteps steps) {
  leaveApp([url] { return host::bridge().moveWebView(url); }, std::move(steps));
}

void Util::move_app(const std::string& target, LeaveSteps steps) {
  leaveApp([target] { return host::bridge().moveAppStore(target); }, std::move(steps));
}

void Util::moveYoutube(const std::string& link, LeaveSteps steps) {
  leaveApp([link] { return host::bridge().moveYoutube(link); }, std::move(steps));
}

void Util::updateApp() {
  leaveApp(
      []() -> bool {
        host::bridge().forceUpdateApp();
        endApplication();
        return true;
      },
      {});
}

// Keeps everything after the last slash before the first ".png": "pics/a.png" gives "a.png", and
// "pics/a.png?v=2" gives "a.png?v=2". An address without ".png", or without a slash before it,
// gives an empty name.
std::string Util::getImageName(const std::string& url) {
  const size_t png = url.find(".png");
  if (png == std::string::npos) return "";
  const size_t slash = url.rfind('/', png);
  if (slash == std::string::npos) return "";
  std::string name = url.substr(slash + 1);
  // The name becomes a file in the writable folder: one that would reach elsewhere
  // ("a.png/../../x") is no picture name.
  if (name.find_first_of("/\\") != std::string::npos) return "";
  return name;
}

// An empty result means refused, and *why is written only then; on success it keeps whatever the
// caller had in it.
std::string Util::getImagePath(const std::string& url, std::string* why) {
  const std::string name = getImageName(url);
  const char* refused = name.empty() ? "no picture name in it" : engine::datafolder::refusedName(name);
  if (refused) {
    if (why) *why = refused;
    return "";
  }
  return engine::FileUtils::getInstance().writablePath() + name;
}

void Util::sendAnalastic(const std::string&, const std::string&, const std::string&) {}

// Starts the popup rotation again when the server's configuration stamp differs from the stored
// one. A negative stamp means none is stored; an index already there is then kept as it is.
// Otherwise the index and the last-shown time go to 0 and the new stamp is saved with them.
void Util::savePopupInfo() {
  const float stamp =
      store().getFloat(settings::kPopupSettingTime, settings::kPopupSettingTimeDefault);
  if (stamp < 0) {
    if (store().getInt(settings::kPopupIndex, settings::kPopupIndexDefault) >= 0) return;
  } else if (stamp == _popupSettingTime) {
    return;
  }
  store().setInt(settings::kPopupIndex, 0);
  store().setFloat(settings::kIntervalPopupTime, 0.0f);
  store().setFloat(settings::kPopupSettingTime, _popupSettingTime);
  store().flush();
}

bool Util::isTimeToShowPopup() const {
  const float last =
      store().getFloat(settings::kIntervalPopupTime, settings::kIntervalPopupTimeDefault);
  // Hours as a float first: the product of two ints would overflow past 596 hours.
  const float period = static_cast<float>(_popupPeriodHours) * 3600000.0f;
  // With a period of 24 hours this is last + 86,400,000 ms. The comparison below is strict, so a
  // popup is not yet due at exactly that time.
  const float due = last + period;
  return due < _serverTime;
}

// An index outside the list wraps to the first popup: with three popups, 3 is stored as 0. Saving
// the server time restarts the waiting period, and saving the stamp lets savePopupInfo see that
// the index belongs to the current configuration.
void Util::setPopupIndex(int index) {
  const bool inList = index >= 0 && static_cast<size_t>(index) < _popupList.size();
  store().setInt(settings::kPopupIndex, inList ? index : 0);
  store().setFloat(settings::kIntervalPopupTime, _serverTime);
  store().setFloat(settings::kPopupSettingTime, _popupSettingTime);
  store().flush();
}

// Gives -1 while no index has been stored, so callers must check it before indexing the list.
int Util::getPopupIndex() const {
  return store().getInt(settings::kPopupIndex, settings::kPopupIndexDefault);
}
