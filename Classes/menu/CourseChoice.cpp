/*
 * Lays out a row of course cards over a touch blocker, with a close button on the same menu. The
 * constructor builds everything; a tapped card passes its index to the callback, and close removes
 * the layer. Cards are found again by their menu tag, which is the course index, and finished
 * marks by their name.
 */
#include "Classes/menu/CourseChoice.h"

#include <string>

#include "Classes/app/FinishedCourses.h"
#include "Classes/widgets/MyMenuItem.h"
#include "Classes/widgets/PopupParts.h"
#include "engine/action/ActionEase.h"
#include "engine/action/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

constexpr int kBlockerMenus = 8;
constexpr float kCardGap = 40;
constexpr float kCardsY = 300;
constexpr const char* kMarkName = "finished";
constexpr const char* kMarkPicture = "course_choice/finished.png";
constexpr const char* kClosePicture = "course_choice/close.png";

}  // namespace

std::string CourseChoice::cardPicture(int courseIndex) {
  return "game9_" + std::to_string(courseIndex) + "/card.png";
}

// The layer is autoreleased here, so whoever creates it has to add it to a parent to keep it.
CourseChoice::CourseChoice(const std::vector<int>& courses, Chosen chosen)
    : _courses(courses), _chosen(std::move(chosen)) {
  Layer::init();
  autorelease();
  setAnchorPoint(Vec2(0, 0));
  setPosition(0, 0);
  addChild(popup::makeTouchBlocker(kBlockerMenus), 0);

  const Size visible = Director::getInstance()->getVisibleSize();
  _menu = Menu::create();
  _menu->setAnchorPoint(Vec2(0, 0));
  _menu->setPosition(0, 0);
  addChild(_menu, 1);

  std::vector<MenuItem*> cards;
  float total = 0;
  for (int index : _courses) {
    auto* card = new MyMenuItem(
        cardPicture(index),
        [this, index](Ref*) {
          popup::playClick();
          // Comes before the callback and covers the whole menu, so neither another card nor the
          // close button can follow.
          _menu->setEnabled(false);  // one choice: the course starts
          if (_chosen) _chosen(index);
        },
        false);
    card->setTag(index);
    if (courses::isFinished(index)) {
      Sprite* mark = popup::pictureOrEmpty(kMarkPicture);
      mark->setName(kMarkName);
      const Size size = card->getContentSize();
      mark->setPosition(size.width - 30, size.height - 30);
      card->addChild(mark, 1);
    }
    total += card->getContentSize().width;
    cards.push_back(card);
  }
  // Side by side, the row centred on the screen; a row wider than the screen is shrunk.
  total += kCardGap * (cards.empty() ? 0 : static_cast<float>(cards.size() - 1));
  const float fit =
      total > visible.width - 2 * kCardGap ? (visible.width - 2 * kCardGap) / total : 1;
  // With a screen 1024 wide and three cards of 400, the row is 1280 and the limit 944, so fit is
  // 0.7375 and x starts at 40.
  float x = (visible.width - total * fit) / 2;
  for (MenuItem* card : cards) {
    const float w = card->getContentSize().width * fit;
    card->setPosition(x + w / 2, kCardsY);
    _menu->addChild(card);
    // Pops in from 60% of its final size; the positions already use the final width, so the cards
    // do not shift as they grow.
    card->setScale(0.6f * fit);
    card->runAction(EaseBackOut::create(ScaleTo::create(0.3f, fit)));
    x += w + kCardGap * fit;
  }

  auto* close = new MyMenuItem(
      kClosePicture,
      [this](Ref*) {
        popup::playClick();
        // Stays last, as the layer may be gone afterwards.
        removeFromParentAndCleanup(true);
      },
      false);
  close->setTag(kCloseTag);
  close->setPosition(visible.width - 60, visible.height - 60);
  _menu->addChild(close);
}

MenuItem* CourseChoice::card(int courseIndex) const {
  // The close button shares the menu and its tags, so its tag must not pass for a course.
  if (courseIndex == kCloseTag) return nullptr;
  return dynamic_cast<MenuItem*>(_menu->getChildByTag(courseIndex));
}

MenuItem* CourseChoice::closeButton() const {
  return dynamic_cast<MenuItem*>(_menu->getChildByTag(kCloseTag));
}

// Null also when the course has no card here, so null alone does not prove it unfinished.
Node* CourseChoice::finishedMark(int courseIndex) const {
  MenuItem* item = card(courseIndex);
  return item ? item->getChildByName(kMarkName) : nullptr;
}
