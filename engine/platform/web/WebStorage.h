#pragma once

#include <functional>
#include <string>

namespace engine {

// A folder kept in the browser's persistent storage (IndexedDB, through emscripten's IDBFS):
// the settings file lives there. Mounting loads what an earlier visit stored; `ready` runs
// once it is in place (false, with a log line, when the storage is unavailable: the folder
// then lives only as long as the page).
void mountPersistentFolder(const std::string& path, std::function<void(bool stored)> ready);
// Writes the folder's files back to the storage (after the settings store flushed its file
// atomically into it). Writes asked for while one runs are merged into one more.
void persistFolders();

}  // namespace engine
