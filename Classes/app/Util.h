#pragma once

// The process-wide shared state: content selectors, the sound flag, what is on screen, the
// server's configuration, the popup rotation and the host-call wrappers.

#include <functional>
#include <string>
#include <vector>

#include "Classes/net/EventInfo.h"
#include "Classes/net/PopupInfo.h"

class GameScene;
class ToastBox;

// What a flow does around a host call that leaves the app. Both run only when the call is
// made: at once, or once an adult has passed the parental gate. `after` is told whether the
// host could make it (false when it lacks the method).
struct LeaveSteps {
  std::function<void()> before;
  std::function<void(bool opened)> after;
};

// Shows the parental gate over the running scene; `passed` runs once an adult has answered it
// right, and not at all when it cannot be shown. Defined with the gate
// (widgets/ParentalGate.cpp), which the shared state does not include.
void showParentalGate(std::function<void()> passed);

class Util {
 public:
  // The one instance; created by its first user and never destroyed.
  static Util* s_player;
  static Util* getInstance();

  Util();
  void init();

  std::string getLanguage() const;
  std::string getOS() const;
  std::string getPackageID() const;
  int getVersionCode() const;
  bool isWifiConnected() const;
  bool isNetWorkConnected() const;
  // The calls that leave the app. With "parental_gate" on in the app's settings file each
  // shows the gate first and is made only after a right answer; otherwise at once.
  void openNativeWebView(const std::string& url, LeaveSteps steps = {});
  void moveEventWebView(const std::string& url, LeaveSteps steps = {});
  void move_app(const std::string& target, LeaveSteps steps = {});
  void moveYoutube(const std::string& link, LeaveSteps steps = {});
  // Opens this app's store page, then ends the app through the engine (endApplication);
  // while the gate is shown nothing happens yet.
  void updateApp();

  static std::string getImageName(const std::string& url);
  // Where the picture of `url` is kept in the writable folder: the one place every download
  // and every reader of downloaded pictures takes its file from. Empty, with *why saying why,
  // when getImageName gives a name no downloaded file may have (engine::datafolder).
  static std::string getImagePath(const std::string& url, std::string* why = nullptr);
  void sendAnalastic(const std::string& category, const std::string& action,
                     const std::string& label);

  void savePopupInfo();
  bool isTimeToShowPopup() const;
  void setPopupIndex(int index);
  int getPopupIndex() const;

  std::string _menuBackground;
  std::string _titleSound;
  int _menuKind = 0;
  int _themeNo = 0;
  std::string _gameSuffix;
  bool _soundOn = true;
  int _gameSubject = 0;
  int _courseIndex = 0;
  int _faceSetIndex = 0;
  GameScene* _currentGame = nullptr;
  ToastBox* _currentToastBox = nullptr;
  std::vector<PopupInfo> _popupList;
  std::vector<EventInfo> _eventList;
  int _latestVersionCode = 0;
  int _serviceActive = 0;
  int _useYoutube = 0;
  int _useHomeApps = 0;
  std::string _youtubeLink;
  std::string _youtubeIconUrl;
  std::string _homeAppsTarget;
  std::string _homeAppsIconUrl;
  int _popupPeriodHours = 0;
  float _serverTime = 0;
  float _popupSettingTime = 0;
  std::string _maintenanceDate;  // when the service is down, as the server words it; may be empty
};
