#pragma once

// The home screen: the jungle background with its looping animation, the start button, the
// header buttons (home apps, video channel, settings) and the loading overlay; the server
// exchange with its maintenance and update checks, the chain of event and cross-promotion
// popups, the start of the course, and the back key with its exit prompt.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/app/Autoplay.h"
#include "Classes/app/Preload.h"
#include "Classes/app/StringTable.h"
#include "Classes/widgets/ToastBox.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"

class MainScene : public engine::Layer, public ToastBoxDelegate, public AutoplaySource {
 public:
  // Tags of what the menu adds above itself (the back key looks for some of them).
  static constexpr int kLoadingTag = 2;
  static constexpr int kOptionTag = 100;
  static constexpr int kUpdateTag = 102;
  static constexpr int kAdAppTag = 103;
  static constexpr int kFinishTag = 104;
  static constexpr int kEventTag = 105;
  static constexpr int kCourseChoiceTag = 106;
  static constexpr int kNetworkErrorTag = 190;
  // Tags of the header buttons.
  static constexpr int kHomeAppsButton = 0;
  static constexpr int kYoutubeButton = 1;
  static constexpr int kSettingsButton = 3;

  static engine::Scene* createScene();
  static MainScene* create();
  // Its pictures (the asset root's, the header's and the popups' folders) and the popups'
  // font, for the splash to have ready.
  static SceneFiles files();
  MainScene();
  ~MainScene() override;
  bool init() override;
  const char* getTypeName() const override { return "MainScene"; }

  // Writes the content selectors into the shared state.
  void initGameType();
  // The course chosen before the home screen is built (the desktop program's --course): the
  // start button starts it without the course choice. 0: none.
  static void setChosenCourse(int courseIndex);
  static int chosenCourse();
  // The course choice (with more than one course in the app's settings), then the course.
  void showCourseChoice();
  void chooseCourse(int courseIndex);
  // Background, start button and title sound; then the server exchange.
  void makeBg();
  // The header buttons with the server's pictures and flags, and the "show" report.
  void setHeader();
  // The dim overlay (tag 2) that swallows every touch while the server is asked.
  void showLoading();

  void requestInfo();
  bool checkInternet() const;
  void showNetworkError();
  // With offline play, in place of the network notice: the start button stays and the
  // settings button joins it; no header icons, notices or popups.
  void showOffline();
  bool isOffline() const { return _offline; }
  // The first pending event, or the cross-promotion popup once no event is left.
  void showEventPopUp();
  void showAppAdPoUp();
  // The server's answer waits for its pictures (the header icons, the first popup's) to be
  // decoded on the picture worker before the header and the first popup are shown.
  bool waitingForPictures() const { return static_cast<bool>(_afterPictures); }
  // The host came back to the app: after 0.3 s the first event is done with and the chain
  // goes on.
  void onResume();

  void game_call(engine::Ref* sender);
  void start_game();
  void callbackHeaderButtons(engine::Ref* sender);
  void showWebView();
  void onKeyReleased(engine::KeyCode key, engine::Event* event);
  void make_finish_popup();
  void clickedButtonAtIndex(ToastBox* box, int index) override;

  // What a child does here: close what is open (a notice's only button ends the app), answer
  // "no" to the exit prompt, then press start.
  AutoplayGesture autoplayGesture(const AutoplayTurn& turn) override;

  // The table of the app's language.
  const StringTable& strings() const;
  // The title sound in the app's language; the course start plays the same file.
  static std::string titleSoundFile();

 private:
  void onServerAnswer(bool ok);
  // Adds a popup at (0, 0) with its tag and z-order, unless one with that tag is already
  // there (a second tap on the way to it); false then.
  bool addPopup(engine::Node* popup, int tag, int zOrder);
  // The picture of the popup the chain shows once `events` events are done with (that
  // event's, else the promotion's when one is due), or empty.
  std::string popupPicture(size_t events) const;
  void preloadAfterShown();
  // Runs `show` once every file is decoded (ahead of other preloads): at once when they are,
  // otherwise in a later frame; dropped with the screen.
  void afterPictures(const std::vector<std::string>& files, std::function<void()> show);

  engine::Layer* _contentLayer = nullptr;  // a child
  engine::Menu* _headerMenu = nullptr;     // a child
  StringTable _koreanStrings;
  StringTable _englishStrings;
  int _musicId = -1;
  bool _offline = false;
  static constexpr const char* kPicturesKey = "pictures";
  std::vector<std::string> _awaitedPictures;
  std::function<void()> _afterPictures;
  // Cleared when the layer goes, so a late server answer finds no screen to change.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
