#pragma once

// Which courses the child has played to their end, as the course choice marks them. The
// learning record answers where the program keeps one; without it no course is finished.

#include <functional>

namespace courses {

using FinishedQuery = std::function<bool(int courseIndex)>;

// Replaces the answer (an empty query: none is finished).
void setFinishedQuery(FinishedQuery query);
bool isFinished(int courseIndex);

}  // namespace courses
