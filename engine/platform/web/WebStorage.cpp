#include "engine/platform/web/WebStorage.h"

#include <emscripten.h>

#include <memory>

#include "engine/base/Log.h"

namespace engine {
namespace {

std::function<void(bool)>& pendingReady() {
  static std::function<void(bool)> ready;
  return ready;
}

}  // namespace

// clang-format off
EM_JS(void, hangul_storage_mount, (const char* folder), {
  var path = UTF8ToString(folder);
  var S = Module.hangulStorage = {path: path, busy: false, again: false, unavailable: false,
                                  told: false};
  var done = function(stored) {
    S.unavailable = !stored;
    S.told = !stored;  // the one line is the engine's, below
    Module._hangul_web_storage_ready(stored ? 1 : 0);
  };
  try {
    FS.mkdirTree(path);
    FS.mount(IDBFS, {}, path);
  } catch (e) {
    done(false);
    return;
  }
  try {
    FS.syncfs(true, function(error) { done(!error); });
  } catch (e) {
    done(false);  // no IndexedDB at all (a private window)
  }
});

// Storage that failed (full, or gone) is said once: the settings live on in memory, and later
// writes are still tried, quietly, in case room is made.
EM_JS(void, hangul_storage_persist, (), {
  var S = Module.hangulStorage;
  if (!S || S.unavailable) return;
  if (S.busy) { S.again = true; return; }
  // IDBFS waits for ever on a write the browser aborts (no room left): the abort ends the
  // write here, and the file system's count of writes in flight with it.
  var db = IDBFS.dbs && IDBFS.dbs[S.path];
  if (db && !db.hangulWatched) {
    db.hangulWatched = true;
    var begin = db.transaction;
    db.transaction = function() {
      var t = begin.apply(db, arguments);
      t.addEventListener("abort", function() {
        if (!S.finish) return;
        if (FS.syncFSRequests > 0) FS.syncFSRequests--;
        S.finish(t.error || "aborted");
      });
      return t;
    };
  }
  var run = function() {
    S.busy = true;
    S.again = false;
    var finished = function(error) {
      if (S.finish !== finished) return;  // said already (an error, then the abort)
      S.finish = null;
      if (error && !S.told) {
        S.told = true;
        console.warn("storage: cannot write to IndexedDB (" + error + "); settings last as long " +
                     "as the page");
      }
      S.busy = false;
      if (S.again) run();
    };
    S.finish = finished;
    try {
      FS.syncfs(false, finished);
    } catch (e) {
      finished(e);
    }
  };
  run();
});
// clang-format on

void mountPersistentFolder(const std::string& path, std::function<void(bool)> ready) {
  pendingReady() = std::move(ready);
  hangul_storage_mount(path.c_str());
}

void persistFolders() {
  hangul_storage_persist();
}

}  // namespace engine

extern "C" EMSCRIPTEN_KEEPALIVE void hangul_web_storage_ready(int stored) {
  if (!stored) engine::warn("storage: no persistent storage; settings last as long as the page");
  auto ready = std::move(engine::pendingReady());
  engine::pendingReady() = nullptr;
  if (ready) ready(stored != 0);
}
