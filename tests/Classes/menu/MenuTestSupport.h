#pragma once

// The home screen under test: a fresh game state, the harness, the in-test server with a
// normal answer, and a look at the screen's parts.

#include <string>

#include "../support/GameTestSupport.h"
#include "../support/PopupTestSupport.h"
#include "../support/ServerTestSupport.h"
#include "Classes/menu/MainScene.h"
#include "engine/scene/Menu.h"
#include "tests/LogCapture.h"

namespace gametest {

// The development server's normal answer, with {LATEST}, {ACTIVE}, {YT}, {HOME}, {HOMEICON},
// {EVENTS} and {POPUPS} to replace.
inline std::string answerText(int latest = 1, int active = 1, int youtube = 1, int homeApps = 1,
                              const std::string& homeIcon = "/icon/home_apps.png",
                              const std::string& events = "", const std::string& popups = "") {
  const std::string base = TestServer::kBase;
  return R"({"popup_period": 0, "time": 1700000000000,
    "status_info": {"version_code": )" +
         std::to_string(latest) + R"(, "active": )" + std::to_string(active) +
         R"(, "use_youtube": )" + std::to_string(youtube) + R"(, "use_home_apps": )" +
         std::to_string(homeApps) + R"(},
    "youtube_info": {"link": "https://video.example/channel", "img": ")" +
         base + R"(/icon/video_channel.png"},
    "more_info": {"package": "com.more.apps", "icon": ")" +
         base + homeIcon + R"("},
    "event_info": [)" +
         events + R"(], "popup_list": [)" + popups + "]}";
}

inline std::string eventJson(const std::string& key, const std::string& picture) {
  return R"({"tbl_key": ")" + key + R"(", "event_name": "Event )" + key +
         R"(", "interval": 86400000, "event_link": "https://events.example/)" + key +
         R"(", "img_url": ")" + std::string(TestServer::kBase) + "/event/" + picture +
         R"(", "btn_text": "Join )" + key + R"(", "fix_date": 1690000000000})";
}

inline std::string popupJson(const std::string& package, const std::string& caption) {
  return R"({"package": ")" + package + R"(", "img_text": ")" + caption + R"(", "img_url": ")" +
         std::string(TestServer::kBase) +
         R"(/promo/", "img": "promo_numbers.png", "fix_date": 1680000000000})";
}

class MenuFixture {
 public:
  // As after the first launch: the language stored, Korean.
  MenuFixture() {
    g.store().setInt("is_korean", 1);
    g.bridge->answers().packageId = "com.hangul.test";
    server.answer(answerText());
  }

  // The home screen built as the splash builds it; waits for the server's answer, and the
  // pictures it shows first, when the network is there.
  MainScene* start(bool waitForAnswer = true) {
    h.run(MainScene::createScene());
    h.step();
    if (waitForAnswer && (g.bridge->answers().wifi || g.bridge->answers().network)) {
      TestServer::stepUntil(h, [this] {
        const MainScene* shown = scene();
        return shown && !shown->getChildByTag(2) && !shown->waitingForPictures();
      });
      h.advance(0.4);  // a popup's pop-in
    }
    g.sounds.clear();
    return scene();
  }
  MainScene* scene() const {
    auto all = h.findAll<MainScene>();
    return all.empty() ? nullptr : all.front();
  }
  engine::Menu* headerMenu() const {
    for (engine::Node* child : scene()->getChildren()) {
      if (auto* menu = dynamic_cast<engine::Menu*>(child)) return menu;
    }
    return nullptr;
  }
  engine::Node* header(int tag) const { return headerMenu()->getChildByTag(tag); }
  engine::Node* startButton() const {
    for (engine::Node* child : headerMenu()->getChildren()) {
      if (child->getLocalZOrder() == 10) return child;
    }
    return engine::testing::required<engine::Node>(nullptr, "the start button");
  }
  engine::Node* popup(int tag) const { return scene() ? scene()->getChildByTag(tag) : nullptr; }
  // The close (100) or action (10) button of a server popup, or a notice's confirm button.
  engine::Node* popupButton(int popupTag, int buttonTag) const {
    engine::Node* p = popup(popupTag);
    if (!p) return nullptr;
    engine::Node* found = nullptr;
    for (engine::Menu* menu : h.findAll<engine::Menu>()) {
      engine::Node* item = menu->getChildByTag(buttonTag);
      for (engine::Node* n = menu; n && item && !found; n = n->getParent()) {
        if (n == p) found = item;
      }
    }
    return found;
  }
  int countOf(const std::string& type) const {
    return static_cast<int>(h.findAllByType(type).size());
  }

  LogCapture log;  // the server client's lines stay off the test output
  GameState g;
  engine::testing::Harness h;
  TestServer server;
};

}  // namespace gametest
