/*
 * Answers from s_query while one is set, otherwise looks the index up in the learning record's
 * finished courses.
 */
#include "Classes/app/FinishedCourses.h"

#include <utility>

#include "Classes/app/LearningRecord.h"

namespace courses {

namespace {
FinishedQuery s_query;
}

void setFinishedQuery(FinishedQuery query) {
  s_query = std::move(query);
}

bool isFinished(int courseIndex) {
  if (s_query) return s_query(courseIndex);
  return LearningRecord::getInstance().finishedCourses().count(courseIndex) > 0;
}

}  // namespace courses
