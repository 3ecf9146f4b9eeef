/*
 * Scatters or bursts small pictures over the node's rectangle. The type must be set before setImg,
 * which builds the pictures for it, and blingAction then animates whatever _blingList holds.
 * Changing the type in between would run one type's motion on the other's pictures. The sprites
 * leave the node one by one, but nothing here takes them out of the list.
 */
#include "Classes/widgets/BlingBling.h"

#include <cmath>
#include <cstdlib>

#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/base/Random.h"

using namespace engine;

BlingBling* BlingBling::create(const Size& size) {
  return createRef<BlingBling>([&](BlingBling& b) {
    b.setContentSize(size);
    return true;
  });
}

void BlingBling::setImg() {
  if (_idx == 1) setImg1();
  if (_idx == 2) setImg2();
}

void BlingBling::setImg1() {
  makePictures("twinkle.png", 50);
}

void BlingBling::setImg2() {
  makePictures("blingbling.png", 70);
}

// The number of pictures grows with the area. A size of 100 x 60 gives 4 x 3 = 12 stars at divisor
// 50, and 3 x 2 = 6 sparkles at divisor 70. A second call adds to the list.
void BlingBling::makePictures(const char* file, int divisor) {
  const Size& size = getContentSize();
  const int columns = static_cast<int>(size.width / divisor) + 2;
  const int rows = static_cast<int>(size.height / divisor) + 2;
  for (int i = 0; i < columns * rows; ++i) {
    Sprite* sprite = Sprite::create(file);
    if (!sprite) return;  // the sprite has logged the missing picture once
    sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    addChild(sprite);
    _blingList.pushBack(sprite);
  }
}

void BlingBling::blingAction() {
  if (_idx == 1) blingAction1();
  if (_idx == 2) blingAction2();
}

void BlingBling::blingAction1() {
  seedRandom();
  const Size& size = getContentSize();
  // Whole steps of a twentieth of the size, so draws 0 to 20 span the rectangle: width 100 gives x
  // from 0 to 100 in fives. A side below 20 gives step 0 and lines the stars up on one edge.
  const int cellX = static_cast<int>(size.width * 0.05);
  const int cellY = static_cast<int>(size.height * 0.05);
  for (size_t i = 0; i < _blingList.size(); ++i) {
    Sprite* star = _blingList.at(i);
    // One draw per line, in this order: the sequence is part of the look.
    const int scaleDraw = std::rand() % 5;
    // With the default factor 1 the scales run from 0.3 to 0.7; the 0.3 is added after the factor,
    // so it is the floor.
    star->setScale(static_cast<float>(_blingScale * (scaleDraw * 0.1) + 0.3));
    star->setOpacity(0);
    const int column = std::rand() % 21;
    const int row = std::rand() % 21;
    star->setPosition(static_cast<float>(column * cellX), static_cast<float>(row * cellY));
    // Later stars fade in more slowly, so they peak one after another: star 0 at once, star 11
    // after 0.55 s.
    star->runAction(Sequence::create(FadeIn::create(static_cast<float>(i) * 0.05f),
                                     FadeOut::create(0.5f), RemoveSelf::create()));
  }
}

void BlingBling::blingAction2() {
  seedRandom();
  constexpr float kDiagonal = 0.70710677f;
  std::vector<Vec2> directions = {{-1, 0},
                                  {1, 0},
                                  {0, 1},
                                  {0, -1},
                                  {kDiagonal, kDiagonal},
                                  {kDiagonal, -kDiagonal},
                                  {-kDiagonal, kDiagonal},
                                  {-kDiagonal, -kDiagonal}};
  shuffle(directions);
  const Size& size = getContentSize();
  for (size_t i = 0; i < _blingList.size(); ++i) {
    Sprite* sparkle = _blingList.at(i);
    const int scaleDraw = std::rand() % 3;
    sparkle->setScale((scaleDraw - 1) / 10.0f + 0.5f);
    sparkle->setPosition(size.width / 2, size.height / 2);
    // The first eight sparkles get eight different directions, after which the list repeats.
    const Vec2& d = directions[i % directions.size()];
    const int a = std::rand() % 3;
    const int b = std::rand() % 3;
    // Each part is shifted by -0.1, 0 or 0.1 of the size. For 100 x 60, direction (1, 0) with a =
    // 2 and b = 1 gives a move of (110, 0).
    const Vec2 offset(size.width * (d.x + (a - 1) / 10.0f), size.height * (d.y + (b - 1) / 10.0f));
    const float length = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    const float spin = std::rand() % 2 == 0 ? 1.0f : -1.0f;
    const float delay = (std::rand() % 3) / 10.0f;
    // A constant speed of 200 units per second, so a path of 110 takes 0.55 s.
    const float duration = length / 200;
    sparkle->runAction(Sequence::create(
        DelayTime::create(delay),
        Spawn::create(MoveBy::create(duration, offset), RotateBy::create(duration, spin * 180)),
        RemoveSelf::create()));
  }
}

void BlingBling::setBlingColor(const Color3B& color) {
  for (Sprite* sprite : _blingList) sprite->setColor(color);
}
