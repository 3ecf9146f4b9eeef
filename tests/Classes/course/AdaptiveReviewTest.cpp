// Practice where it is needed ("adaptive_review" on): game A asks first the words the learning
// record marks to practise; with nothing to practise its order is the shuffle's.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "../support/AppSwitch.h"
#include "Classes/app/LearningRecord.h"
#include "Classes/course/KoreanGameA.h"
#include "MiniGameTestSupport.h"
#include "engine/scene/Label.h"

namespace {

class AdaptiveReview : public minigametest::MiniGameTest {
 protected:
  void TearDown() override { LearningRecord::getInstance().open(""); }

  // The words game A asks, in order: the one shown, then the rest of its order.
  std::vector<std::string> order(bool adaptive) {
    gametest::AppSwitch review(&host::AppConfig::adaptiveReview, adaptive);
    srand(3);
    auto* game = KoreanGameA::createLayer("game9_1/A/", 1, 1, 0);
    std::vector<std::string> words = {shown(game)};
    for (int index : game->dataOrder()) words.push_back(kWords[index]);
    return words;
  }
  static std::string shown(KoreanGameA* game) {
    std::string word;
    for (engine::Sprite* box : game->boxes()) {
      if (auto* label = box->getChildByName<engine::Label>("label")) word += label->getString();
    }
    return word;
  }
  static void practise(const char* word) {
    LearningAnswer a;
    a.activity = "A";
    a.item = word;
    a.right = false;
    LearningRecord::getInstance().answer(a);
  }
  const std::vector<std::string> kWords = {"달", "나무", "사과", "고양이", "해바라기"};
};

TEST_F(AdaptiveReview, TheWordsToPractiseComeFirst) {
  LearningRecord::getInstance().open("");
  const std::vector<std::string> shuffled = order(false);
  EXPECT_EQ(order(true), shuffled) << "nothing to practise: the shuffle's order";

  practise("고양이");
  practise("해바라기");
  LearningAnswer known;  // right at the first try twice: not to practise
  known.activity = "A";
  known.item = "달";
  known.right = true;
  LearningRecord::getInstance().answer(known);
  LearningRecord::getInstance().answer(known);
  const std::vector<std::string> reviewed = order(true);
  EXPECT_EQ(std::set<std::string>(reviewed.begin(), reviewed.begin() + 2),
            (std::set<std::string>{"고양이", "해바라기"}));
  // The rest keep the shuffle's order among themselves, and the switch off keeps it whole.
  std::vector<std::string> rest;
  for (const std::string& w : shuffled) {
    if (w != "고양이" && w != "해바라기") rest.push_back(w);
  }
  EXPECT_EQ(std::vector<std::string>(reviewed.begin() + 2, reviewed.end()), rest);
  EXPECT_EQ(order(false), shuffled);
}

}  // namespace
