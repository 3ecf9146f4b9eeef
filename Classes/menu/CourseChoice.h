#pragma once

// The course choice the start button opens when the app's settings list more than one course
// ("courses"): a card per course, its picture game9_N/card.png, with a star on the finished
// ones. Tapping a card hands its course index to the callback; the close button (and the home
// screen's back key, which removes the layer) go back to the home screen without a choice.

#include <functional>
#include <vector>

#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"

class CourseChoice : public engine::Layer {
 public:
  static constexpr int kCloseTag = 100;
  using Chosen = std::function<void(int courseIndex)>;

  // An autoreleased layer; `courses` are the indexes to offer, in order.
  CourseChoice(const std::vector<int>& courses, Chosen chosen);
  const char* getTypeName() const override { return "CourseChoice"; }

  // The card of a course (tag = course index), or null.
  engine::MenuItem* card(int courseIndex) const;
  engine::MenuItem* closeButton() const;
  // The finished mark on a card, or null when the course is not finished.
  engine::Node* finishedMark(int courseIndex) const;
  const std::vector<int>& courses() const { return _courses; }
  // The card picture of a course.
  static std::string cardPicture(int courseIndex);

 private:
  std::vector<int> _courses;
  Chosen _chosen;
  engine::Menu* _menu = nullptr;
};
