#pragma once

// Which courses the child has played to their end, as the course choice marks them: the
// learning record's finished courses, unless a query is set in its place (tests).

#include <functional>

namespace courses {

using FinishedQuery = std::function<bool(int courseIndex)>;

// Replaces the learning record's answer; an empty query gives it back.
void setFinishedQuery(FinishedQuery query);
bool isFinished(int courseIndex);

}  // namespace courses
