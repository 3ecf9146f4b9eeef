#include "Classes/app/FinishedCourses.h"

#include <utility>

namespace courses {

namespace {
FinishedQuery s_query;
}

void setFinishedQuery(FinishedQuery query) {
  s_query = std::move(query);
}

bool isFinished(int courseIndex) {
  return s_query && s_query(courseIndex);
}

}  // namespace courses
