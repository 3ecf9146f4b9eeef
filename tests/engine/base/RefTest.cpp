/*
 * Follows object lifetimes through a live-instance count and the reference count, first for
 * objects handed to the autorelease pool, then for those held by smart pointers and vectors.
 */
#include "engine/base/Ref.h"

#include <gtest/gtest.h>

#include "engine/base/RefPtr.h"
#include "engine/base/RefVector.h"

namespace {

// Counts live instances; may autorelease another object from its destructor.
class Tracked : public engine::Ref {
 public:
  static int alive;
  Tracked() { ++alive; }
  ~Tracked() override {
    --alive;
    if (spawnOnDeath) (new Tracked())->autorelease();
  }
  bool init() { return ok; }
  bool ok = true;
  bool spawnOnDeath = false;
};
int Tracked::alive = 0;

}  // namespace

TEST(Ref, CreateHandsItsReferenceToThePoolAndAFailedInitYieldsNull) {
  auto& pool = engine::AutoreleasePool::getInstance();
  pool.drain();
  Tracked* kept = engine::createRef<Tracked>();
  Tracked* loose = engine::createRef<Tracked>();
  EXPECT_TRUE(pool.contains(loose));
  EXPECT_EQ(engine::createRef<Tracked>([](Tracked& t) {
              t.ok = false;
              return t.init();
            }),
            nullptr);
  // Only kept and loose remain: the object whose init failed is already destroyed.
  EXPECT_EQ(Tracked::alive, 2);
  kept->retain();
  loose->spawnOnDeath = true;  // autoreleases a new one while the pool drains
  pool.drain();
  // Only kept survives, through its extra reference. The object spawned by loose's destructor was
  // released in the same drain.
  EXPECT_EQ(Tracked::alive, 1);
  EXPECT_EQ(pool.size(), 0u);
  kept->release();
  EXPECT_EQ(Tracked::alive, 0);
}

TEST(Ref, SmartPointerAndVectorHoldOneReferenceEach) {
  auto* t = new Tracked();  // count 1, owned here
  {
    engine::RefPtr<Tracked> a(t);
    engine::RefPtr<Tracked> b = a;
    b = t;  // self-assignment through the raw pointer keeps it
    engine::RefVector<Tracked> v{t, nullptr, t};
    EXPECT_EQ(v.size(), 2u);
    // One reference is owned here, a and b add two, and the vector adds two, having skipped the
    // null: 5.
    EXPECT_EQ(t->getReferenceCount(), 5u);
    engine::RefVector<Tracked> copy = v;
    EXPECT_EQ(t->getReferenceCount(), 7u);
    EXPECT_TRUE(v.eraseObject(t));
    EXPECT_EQ(v.indexOf(t), 0);
    engine::RefPtr<Tracked> moved = std::move(a);
    EXPECT_FALSE(a);
    // Erasing one entry took 7 down to 6, and the move left that unchanged.
    EXPECT_EQ(t->getReferenceCount(), 6u);  // moving hands a reference over
  }
  EXPECT_EQ(t->getReferenceCount(), 1u);
  t->release();
  EXPECT_EQ(Tracked::alive, 0);
}
