/*
 * Checks that input posted through Input from threads other than the main one waits until the next
 * frame step, then reaches listeners on the stepping thread, in order and once. The fixture runs a
 * scene in a headless harness and registers listeners that log into one shared record. Tests post
 * input, call frame(), then read that record. Because frame() raises a flag around the step, a
 * delivery at another moment shows up.
 */
#include "engine/platform/Input.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/scene/Director.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"

namespace engine {
namespace {

// What a fixed-priority listener heard: "B", "M", "E", "C" by touch id, and keys.
struct Heard {
  std::map<int, std::string> touches;
  std::vector<std::string> keys;
  // Overwritten by each touch, so it names the thread of the last one only.
  std::thread::id thread;
  // Sticky: one delivery outside frame() leaves it true for the rest of the test.
  bool outsideAFrame = false;
};

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.run(Scene::create());
    h.step();
    listen();
  }

  // Apart from SetUp so that a test can register again after purging the director. The callbacks
  // capture this, so they must not run once the fixture is gone.
  void listen() {
    auto* touch = EventListenerTouchOneByOne::create();
    auto note = [this](Touch* t, char phase) {
      heard.touches[t->getId()] += phase;
      heard.thread = std::this_thread::get_id();
      heard.outsideAFrame |= !inFrame;
    };
    touch->onTouchBegan = [note](Touch* t, Event*) {
      note(t, 'B');
      // True claims the touch; without it the later phases of this finger would not be reported
      // here.
      return true;
    };
    touch->onTouchMoved = [note](Touch* t, Event*) { note(t, 'M'); };
    touch->onTouchEnded = [note](Touch* t, Event*) { note(t, 'E'); };
    touch->onTouchCancelled = [note](Touch* t, Event*) { note(t, 'C'); };
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [this](KeyCode k, Event*) {
      heard.keys.push_back(k == KeyCode::Back ? "back down" : "other down");
    };
    keys->onKeyReleased = [this](KeyCode k, Event*) {
      heard.keys.push_back(k == KeyCode::Back ? "back up" : "other up");
    };
    EventDispatcher* events = h.director().getEventDispatcher();
    events->addEventListenerWithFixedPriority(touch, -1);
    events->addEventListenerWithFixedPriority(keys, -1);
  }

  // One frame step; input delivered in it counts as inside it.
  void frame() {
    inFrame = true;
    h.step();
    inFrame = false;
  }

  testing::Harness h;
  Heard heard;
  // Atomic because a listener run on a sender's thread would read it while the main thread writes
  // it.
  std::atomic<bool> inFrame{false};
};

TEST_F(InputTest, TouchesAndKeysFromOtherThreadsArriveInTheNextFramesInOrderOnce) {
  constexpr int kThreads = 4;
  constexpr int kGestures = 150;
  std::atomic<int> done{0};
  std::vector<std::thread> senders;
  for (int id = 0; id < kThreads; ++id) {
    senders.emplace_back([id, &done] {
      for (int g = 0; g < kGestures; ++g) {
        const Vec2 at(static_cast<float>(10 * id), static_cast<float>(g));
        Input::touchDown(at, id);
        Input::touchMove(at + Vec2(1, 0), id);
        Input::touchMove(at + Vec2(2, 0), id);
        Input::touchUp(at + Vec2(3, 0), id);
        // Only one thread sends back, so presses and releases must strictly alternate: 150 calls
        // give 300 entries, even indexes down, odd ones up.
        if (id == 0) Input::back();
      }
      // Counted after the thread's last send, so once done reaches 4 all input has been posted.
      ++done;
    });
  }
  // The main thread goes on with its frames meanwhile.
  while (done < kThreads) frame();
  for (std::thread& t : senders) t.join();
  // Picks up what was posted after the loop's last step had already taken its input.
  frame();

  std::string gesture;
  for (int g = 0; g < kGestures; ++g) gesture += "BMME";
  for (int id = 0; id < kThreads; ++id) EXPECT_EQ(heard.touches[id], gesture) << "finger " << id;
  ASSERT_EQ(heard.keys.size(), 2u * kGestures);
  for (size_t i = 0; i < heard.keys.size(); ++i) {
    EXPECT_EQ(heard.keys[i], i % 2 ? "back up" : "back down");
  }
  EXPECT_FALSE(heard.outsideAFrame);
  EXPECT_EQ(heard.thread, std::this_thread::get_id());
}

TEST_F(InputTest, NothingArrivesBeforeTheNextFrameAndADownAndUpThereStillTap) {
  int fired = 0;
  auto* item = MenuItem::create([&fired](Ref*) { ++fired; });
  item->setContentSize(Size(100, 100));
  item->setPosition(Vec2(200, 200));
  Menu* menu = Menu::create({item});
  menu->setPosition(Vec2());
  h.director().getRunningScene()->addChild(menu);
  h.step();

  std::thread ui([] {
    Input::touchDown(Vec2(210, 190), 0);
    Input::touchUp(Vec2(210, 190), 0);
    Input::back();
  });
  // Joining first means the input is surely posted, so the empty records below show waiting rather
  // than a thread that has not run yet.
  ui.join();
  EXPECT_TRUE(heard.touches.empty());
  EXPECT_TRUE(heard.keys.empty());
  EXPECT_EQ(fired, 0);
  frame();
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(heard.keys, (std::vector<std::string>{"back down", "back up"}));
  frame();
  EXPECT_EQ(fired, 1) << "delivered once";
}

TEST_F(InputTest, AFreshDirectorStateForgetsInputQueuedBeforeIt) {
  Input::touchDown(Vec2(1, 1), 0);
  Input::back();
  // The order matters: input is posted before the purge and listeners are added after it, so a
  // surviving event would be heard in the frame below.
  h.director().purge();
  h.run(Scene::create());
  listen();
  frame();
  EXPECT_TRUE(heard.touches.empty());
  EXPECT_TRUE(heard.keys.empty());
}

}  // namespace
}  // namespace engine
