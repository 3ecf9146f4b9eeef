#pragma once

// The course plan: its fourteen steps in order, seven story pages each followed by a
// mini-game. The controller builds each step from it, and the start step a content author
// asks for (--start-step) is checked against it.

#include <array>

enum class StepKind { Story, GameA, GameB, GameC, GameD };

struct CourseStep {
  StepKind kind;
  // A story page's story number (1-7); a mini-game's appearance in the course (1 or 2; Game D
  // comes once).
  int play;
};

inline constexpr std::array<CourseStep, 14> kCoursePlan = {{
    {StepKind::Story, 1},
    {StepKind::GameA, 1},
    {StepKind::Story, 2},
    {StepKind::GameB, 1},
    {StepKind::Story, 3},
    {StepKind::GameC, 1},
    {StepKind::Story, 4},
    {StepKind::GameA, 2},
    {StepKind::Story, 5},
    {StepKind::GameB, 2},
    {StepKind::Story, 6},
    {StepKind::GameC, 2},
    {StepKind::Story, 7},
    {StepKind::GameD, 1},
}};

inline constexpr int kCourseSteps = static_cast<int>(kCoursePlan.size());
inline constexpr int kLastCourseStep = kCourseSteps - 1;

// A mini-game's folder in the course folder ("A/" to "D/"); empty for a story page, whose
// folder follows its story number.
constexpr const char* gameFolder(StepKind kind) {
  switch (kind) {
    case StepKind::GameA:
      return "A/";
    case StepKind::GameB:
      return "B/";
    case StepKind::GameC:
      return "C/";
    case StepKind::GameD:
      return "D/";
    case StepKind::Story:
      break;
  }
  return "";
}
