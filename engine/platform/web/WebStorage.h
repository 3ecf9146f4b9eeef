#pragma once

#include <functional>
#include <string>

namespace engine {

// A folder kept in the browser's persistent storage (IndexedDB, through emscripten's IDBFS):
// the settings file lives there. Mounting loads what an earlier visit stored; `ready` runs
// once it is in place (false, with a log line, when the storage is unavailable, as in a
// private window: the folder then lives only as long as the page, and is not written back).
void mountPersistentFolder(const std::string& path, std::function<void(bool stored)> ready);
// Writes the folder's files back to the storage (after the settings store flushed its file
// atomically into it). Writes asked for while one runs are merged into one more. The first
// write that fails (the storage full) says so in one console line; the files stay in memory.
void persistFolders();

}  // namespace engine
