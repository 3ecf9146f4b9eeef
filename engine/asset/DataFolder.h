#pragma once

// The files the program keeps in its writable folder, beside the pictures it downloads there,
// and the check that keeps a downloaded file from taking one of their places. A file the
// program adds to that folder is named here.

#include <string>

namespace engine::datafolder {

constexpr const char* kSettings = "settings.xml";                // the settings store
constexpr const char* kServerReports = "server-reports.sqlite";  // the embedded server's reports
constexpr const char* kLearningRecord = "learning.sqlite";       // the child's answers
constexpr const char* kLog = "hangul.log";                       // the program's log
constexpr const char* kOldLog = "hangul.log.1";                  // the one before it

// Whether `name` is one of the files above, in any case, or one beside it: a database's -wal,
// -shm and -journal, a file set aside as .corrupt.
bool isKept(const std::string& name);

// Why `name` may not name a file that outside data chooses (a downloaded picture), or null
// when it may. Refused: an empty name, a leading dot ("." and ".." too), a path separator, a
// NUL or another control character, a kept file (isKept) and any file's temporary
// (FileUtils::writeFileAtomically writes "<name>.tmp<pid>").
const char* refusedName(const std::string& name);

}  // namespace engine::datafolder
