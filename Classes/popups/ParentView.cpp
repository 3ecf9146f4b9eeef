/*
 * Draws the learning record as one full screen and handles its buttons, the back key and the
 * reset. show() puts a single view on the running scene; the constructor calls build(), which
 * draws a summary taken at that moment, so later changes to the record stay unseen until build()
 * runs again. What build() draws hangs under _content, so a rebuild drops that one node and starts
 * over, while an open question is a child of the view itself and is not touched by it. A reset
 * passes through ask(false), ask(true) and LearningRecord::reset(), and then build() in a later
 * frame.
 */
#include "Classes/popups/ParentView.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

#include "Classes/app/Settings.h"
#include "Classes/widgets/PopupParts.h"
#include "Classes/widgets/ScaleMenuItem.h"
#include "Classes/widgets/ToastBox.h"
#include "engine/action/ActionInstant.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

const Color4B kBackground(255, 249, 236, 255);
const Color4B kInk(72, 42, 20, 255);
const Color4B kSoftInk(130, 96, 70, 255);
const Color4B kBar(255, 160, 70, 255);
const Color4B kAxis(200, 170, 140, 255);
constexpr const char* kCard = "image/parent/card.png";
constexpr const char* kClose = "common/img/popup/option/button_close.png";
constexpr const char* kButton = "image/toast/button.png";
constexpr float kCardSide = 58, kCardStep = 66;
// At most kMostCards = 40 cards in 8 columns make five rows, the lowest at y = 486 - 4 * 66 = 222,
// which clears the legend at y 160. A sixth row would land at 156, on top of the legend.
constexpr int kColumns = 8;
constexpr float kGridLeft = 60, kGridTop = 486;
constexpr float kWordsTop = 136, kWordsWidth = 560;
constexpr int kWordLines = 5;  // what the space between the legend and the bottom holds
constexpr float kBarsLeft = 660, kBarStep = 48, kBarWidth = 30, kBarsBase = 250, kBarsHeight = 170;
constexpr int kQuestionTag = 9221;

// Both language tables fill this by position, and the fields before the days are all plain
// strings, so a field added or moved here must be added or moved in both tables; a mismatch still
// compiles and shows the wrong text.
struct Texts {
  const char* title;
  const char* cards;
  const char* known;
  const char* practise;
  const char* learning;
  const char* fresh;
  const char* none;
  const char* minutes;
  const char* courses;  // followed by the number
  const char* coursesAfter;
  const char* reset;
  const char* askReset;
  const char* askAgain;
  const char* no;
  const char* yes;
  const char* days[7];
};

const Texts kKorean = {"우리 아이 학습 기록", "글자 카드", "알아요", "연습해요", "배우는 중",
                       "아직 안 했어요", "아직 없어요", "하루에 논 시간 (분)", "끝낸 코스: ", "번",
                       "기록 지우기", "학습 기록을 모두 지울까요?",
                       "정말 지울까요?\n지운 기록은 되돌릴 수 없어요.", "아니요", "지울래요",
                       {"일", "월", "화", "수", "목", "금", "토"}};
const Texts kEnglish = {"Your child's learning", "Letter cards", "Knows", "To practise",
                        "Learning", "Not yet", "None yet", "Minutes played a day",
                        "Courses finished: ", "", "Clear the record", "Clear the whole record?",
                        "Really clear it?\nIt cannot be brought back.", "No", "Clear",
                        {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}};

// The language is looked up at each call, but labels already drawn keep theirs until the next
// build().
const Texts& texts() {
  return settings::isKorean(settings::kIsKoreanDefault) ? kKorean : kEnglish;
}

// Adds the label at z 2, above the cards, bars and legend dots at z 1. The alignment follows the
// anchor: x of 0.5 centres the lines, anything else sets them to the left.
Label* text(Node* parent, const std::string& s, float size, const Color4B& colour, Vec2 at,
            Vec2 anchor = Vec2(0, 0.5f), float width = 0) {
  Label* label = Label::createWithTTF(s, popup::kFont, size, Size(width, 0),
                                      anchor.x == 0.5f ? TextAlign::Center : TextAlign::Left);
  label->setTextColor(colour);
  label->setAnchorPoint(anchor);
  label->setPosition(at);
  parent->addChild(label, 2);
  return label;
}

// The first `shown` words, then how many more there are.
std::string joined(const std::vector<std::string>& words, size_t shown, const char* none) {
  if (words.empty()) return none;
  std::string out;
  // For five words with `shown` at 2 this gives "a, b, … +3"; with `shown` at 0 only "… +5" is
  // left, without a leading comma.
  for (size_t i = 0; i < shown; ++i) out += (out.empty() ? "" : ", ") + words[i];
  if (shown < words.size()) {
    out += (out.empty() ? "… +" : ", … +") + std::to_string(words.size() - shown);
  }
  return out;
}

// "Head: word, word, …" from `top` down in at most `lines` lines; the words that do not fit
// are counted at its end.
Label* wordList(Node* parent, const char* head, const std::vector<std::string>& words,
                const char* none, Vec2 top, int lines) {
  const std::string start = std::string(head) + ": ";
  Label* label = text(parent, start + joined(words, words.size(), none), 20, kInk, top,
                      Vec2(0, 1), kWordsWidth);
  // The line count is known only once the label has wrapped its text, so the list starts with all
  // words and loses one from the end per pass until it fits. At zero words the loop stops whatever
  // the height, leaving the head and the count.
  for (size_t shown = words.size(); shown > 0 && label->getStringNumLines() > lines;) {
    label->setString(start + joined(words, --shown, none));
  }
  return label;
}

// Keeps the order of first appearance, which a set would lose; the linear search is repeated for
// each word added.
void addOnce(std::vector<std::string>& words, const std::string& word) {
  if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
}

}  // namespace

Color3B ParentView::colourOf(LearningState state) {
  switch (state) {
    case LearningState::Known:
      return Color3B(126, 211, 110);
    case LearningState::Practise:
      return Color3B(255, 168, 92);
    case LearningState::Learning:
      return Color3B(255, 226, 120);
    case LearningState::New:
      break;
  }
  // New ends up here, and so would a value outside the enum, so a state without its own colour
  // shows as grey.
  return Color3B(214, 214, 214);
}

ParentView* ParentView::show() {
  Scene* scene = Director::getInstance()->getRunningScene();
  // The tag on the scene is what keeps the view single: a second call finds kTag and returns null,
  // so callers must be ready for null even when a scene is running.
  if (!scene || scene->getChildByTag(kTag)) return nullptr;
  auto* view = new ParentView();
  scene->addChild(view, kZOrder, kTag);
  return view;
}

ParentView::ParentView() {
  Layer::init();
  autorelease();
  build();

  EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
  auto* touches = EventListenerTouchOneByOne::create();
  touches->setSwallowTouches(true);
  touches->onTouchBegan = [](Touch*, Event*) { return true; };
  dispatcher->addEventListenerWithSceneGraphPriority(touches, this);
  auto* keys = EventListenerKeyboard::create();
  // Propagation stops before the key is examined, so keys other than back are also kept from
  // listeners further along. The question is only taken away here, without calling its answer, and
  // so the record stays as it was.
  keys->onKeyReleased = [this](KeyCode key, Event* event) {
    event->stopPropagation();
    if (key != KeyCode::Back) return;
    // The back key answers an open question first, as its "no".
    if (Node* question = getChildByTag(kQuestionTag)) {
      question->removeFromParentAndCleanup(true);
      return;
    }
    close();
  };
  dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
}

void ParentView::build() {
  if (_content) _content->removeFromParentAndCleanup(true);
  // These hold plain pointers to children of the content removed above, so they must be emptied
  // before the new nodes are collected.
  _cards.clear();
  _bars.clear();
  const Texts& t = texts();
  const LearningRecord& record = LearningRecord::getInstance();
  // The clock is read once and used for both the summary and the weekday names, so the bars and
  // their labels agree on which day is today even around midnight.
  const double now = static_cast<double>(engine::seedClock());
  const LearningSummary s = record.summary(now);

  LayerColor* back = LayerColor::create(kBackground);
  _content = back;
  addChild(back);
  text(back, t.title, 34, kInk, Vec2(512, 574), Vec2(0.5f, 0.5f));

  // The syllables of game A, as cards coloured by state.
  text(back, t.cards, 24, kInk, Vec2(kGridLeft - 26, 530));
  for (size_t i = 0; i < s.syllables.size() && i < kMostCards; ++i) {
    const LearningSummary::Syllable& syllable = s.syllables[i];
    Sprite* card = popup::pictureOrEmpty(kCard);
    card->setColor(colourOf(syllable.state));
    // Cards fill rows from left to right and downwards: card 10 falls in column 2 of row 1, at x =
    // 60 + 2 * 66 = 192 and y = 486 - 66 = 420.
    card->setPosition(kGridLeft + static_cast<float>(i % kColumns) * kCardStep,
                      kGridTop - static_cast<float>(i / kColumns) * kCardStep);
    card->setName(syllable.syllable);
    back->addChild(card, 1);
    _cards.push_back(card);
    Label* letter = text(card, syllable.syllable, 30, kInk,
                         Vec2(card->getContentSize().width / 2, card->getContentSize().height / 2),
                         Vec2(0.5f, 0.5f));
    letter->setName("label");
  }
  if (s.syllables.empty()) text(back, t.none, 22, kSoftInk, Vec2(kGridLeft - 26, kGridTop));
  // The legend.
  const LearningState legend[] = {LearningState::Known, LearningState::Practise,
                                  LearningState::Learning, LearningState::New};
  const char* names[] = {t.known, t.practise, t.learning, t.fresh};
  for (int i = 0; i < 4; ++i) {
    const Vec2 at(kGridLeft - 26 + static_cast<float>(i) * 132, 160);
    LayerColor* dot = LayerColor::create(Color4B(colourOf(legend[i]), 255), 18, 18);
    dot->setPosition(at.x, at.y - 9);
    back->addChild(dot, 1);
    text(back, names[i], 18, kSoftInk, Vec2(at.x + 24, at.y));
  }

  // The words known and to practise, each once: a word that two games ask is to practise when
  // either says so. Both lists share the lines below the legend.
  std::vector<std::string> known, practise;
  // The list to practise must be complete before the known words are chosen. A word met first as
  // Known and later as Practise would otherwise appear in both lists.
  for (const LearningSummary::Word& w : s.words) {
    if (w.state == LearningState::Practise) addOnce(practise, w.word);
  }
  for (const LearningSummary::Word& w : s.words) {
    const bool toPractise = std::find(practise.begin(), practise.end(), w.word) != practise.end();
    if (w.state == LearningState::Known && !toPractise) addOnce(known, w.word);
  }
  // The known words take at most two of the five lines, and the second list gets the rest: four
  // lines after a one-line list, three after a two-line one. Its top hangs 6 below the measured
  // height of the first, so this label has to be finished first.
  Label* knownLine = wordList(back, t.known, known, t.none, Vec2(kGridLeft - 26, kWordsTop), 2);
  wordList(back, t.practise, practise, t.none,
           Vec2(kGridLeft - 26, kWordsTop - knownLine->getContentSize().height - 6),
           kWordLines - knownLine->getStringNumLines());

  // Minutes played on each of the last seven days, today last.
  text(back, t.minutes, 24, kInk, Vec2(kBarsLeft - 30, 530));
  // The floor of 1 prevents a division by zero in a week without play and keeps tiny times small:
  // if the longest day is half a minute, its bar is 85 high, not the full 170.
  const double most = std::max(1.0, *std::max_element(s.minutesPerDay.begin(), s.minutesPerDay.end()));
  LayerColor* axis = LayerColor::create(kAxis, kBarStep * 7, 3);
  axis->setPosition(kBarsLeft - 12, kBarsBase - 3);
  back->addChild(axis, 1);
  const std::time_t today = static_cast<std::time_t>(now);
  std::tm local{};
  localtime_r(&today, &local);
  for (int day = 0; day < 7; ++day) {
    const double minutes = s.minutesPerDay[static_cast<size_t>(day)];
    // A day with a little play still gets a visible bar: half a minute against a longest day of 60
    // would be about 1.4 high and is raised to 3. Only a day without play has height 0.
    const float height =
        minutes > 0 ? std::max(3.0f, static_cast<float>(minutes / most) * kBarsHeight) : 0;
    const float x = kBarsLeft + static_cast<float>(day) * kBarStep;
    LayerColor* bar = LayerColor::create(kBar, kBarWidth, height);
    bar->setPosition(x - 4, kBarsBase);
    back->addChild(bar, 1);
    _bars.push_back(bar);
    text(back, std::to_string(static_cast<int>(std::lround(minutes))), 16, kSoftInk,
         Vec2(x - 4 + kBarWidth / 2, kBarsBase + height + 14), Vec2(0.5f, 0.5f));
    // Day 6 is today and day 0 six days earlier; tm_wday counts from Sunday = 0, as the names do.
    // On a Tuesday (2), day 0 gives 2 - 6 = -4, the remainder stays -4 in C++, and adding 7 gives
    // 3, Wednesday.
    const int weekday = ((local.tm_wday - (6 - day)) % 7 + 7) % 7;
    text(back, t.days[weekday], 18, kInk, Vec2(x - 4 + kBarWidth / 2, kBarsBase - 20),
         Vec2(0.5f, 0.5f));
  }
  text(back, t.courses + std::to_string(s.coursesCompleted) + t.coursesAfter, 24, kInk,
       Vec2(kBarsLeft - 30, 180));

  _menu = Menu::create();
  _menu->setPosition(0, 0);
  back->addChild(_menu, 3);
  auto* close = new ScaleMenuItem(kClose, [this](Ref* sender) { onButton(sender); });
  close->setPosition(982, 572);
  close->setTag(kCloseTag);
  _menu->addChild(close);
  auto* reset = new ScaleMenuItem(kButton, [this](Ref* sender) { onButton(sender); });
  reset->setPosition(830, 90);
  reset->setTag(kResetTag);
  _menu->addChild(reset);
  Label* label = text(reset, t.reset, 22, kInk,
                      Vec2(reset->getContentSize().width / 2, reset->getContentSize().height / 2),
                      Vec2(0.5f, 0.5f));
  // Leaves 8 on either side of the centred label, so a longer translation shrinks instead of
  // running over the button's edge.
  popup::fitToWidth(label, reset->getContentSize().width - 16);
}

void ParentView::onButton(Ref* sender) {
  const Node* item = dynamic_cast<Node*>(sender);
  if (!item) return;
  popup::playClick();
  if (item->getTag() == kCloseTag) close();
  if (item->getTag() == kResetTag) askToReset();
}

void ParentView::close() {
  removeFromParentAndCleanup(true);
}

void ParentView::askToReset() {
  ask(false);
}

void ParentView::ask(bool second) {
  // One question at a time: while a box with this tag is still a child, a further request is
  // dropped.
  if (getChildByTag(kQuestionTag)) return;
  const Texts& t = texts();
  auto* box = new ToastBox(
      [this, second](ToastBox*, int index) {
        // Index 1 is the yes button, the second of the two texts passed below; any other answer
        // leaves the record alone.
        if (index != 1) return;
        if (!second) {
          // The first box goes once this answer returns; the second comes in the next frame.
          runAction(CallFunc::create([this] { ask(true); }));
          return;
        }
        engine::log("parent view: the learning record is cleared");
        LearningRecord::getInstance().reset();
        // The rebuild waits for a later frame so that the labels and the reset button are not torn
        // down while the box is still delivering its answer.
        runAction(CallFunc::create([this] { build(); }));
      },
      second ? t.askAgain : t.askReset, t.no, t.yes, true);
  box->setTag(kQuestionTag);
  addChild(box, 10);
}
