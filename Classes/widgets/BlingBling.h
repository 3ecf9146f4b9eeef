#pragma once

// A short-lived sparkle over a rectangle: stars blinking in at random grid points (type 1) or
// sparkles bursting from the centre in eight shuffled directions (type 2). Each picture removes
// itself when its animation ends; the owner removes the node.
//
//   BlingBling* b = BlingBling::create(Size(100, 60));
//   b->setAnchorPoint(Vec2(0.5f, 0.5f));
//   b->setPosition(p);
//   b->setIdx(2);
//   b->setImg();
//   b->setBlingColor(Color3B(255, 200, 0));  // optional, after setImg
//   b->blingAction();
//   parent->addChild(b);

#include "engine/base/Color.h"
#include "engine/base/RefVector.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

class BlingBling : public engine::Node {
 public:
  static BlingBling* create(const engine::Size& size);

  const char* getTypeName() const override { return "BlingBling"; }

  // 1 = blinking stars, 2 = burst; any other type draws nothing.
  void setIdx(int idx) { _idx = idx; }
  int getIdx() const { return _idx; }
  void setImg();
  void setImg1();
  void setImg2();
  // Seeds the C random generator from the seed clock, so two sparkles started in the same
  // second look alike.
  void blingAction();
  void blingAction1();
  void blingAction2();
  // Tints the pictures made so far.
  void setBlingColor(const engine::Color3B& color);

  // Sizes the type-1 stars; the node's own scale stays as it is.
  using engine::Node::setScale;
  void setScale(float factor) { _blingScale = factor; }
  float getBlingScale() const { return _blingScale; }

  const engine::RefVector<engine::Sprite>& getBlingList() const { return _blingList; }

 private:
  void makePictures(const char* file, int divisor);

  engine::RefVector<engine::Sprite> _blingList;
  int _idx = 1;
  float _blingScale = 1.0f;
};
