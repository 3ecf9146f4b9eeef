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
  try {
    FS.mkdirTree(path);
    FS.mount(IDBFS, {}, path);
  } catch (e) {
    Module._hangul_web_storage_ready(0);
    return;
  }
  FS.syncfs(true, function(error) { Module._hangul_web_storage_ready(error ? 0 : 1); });
});

EM_JS(void, hangul_storage_persist, (), {
  var S = Module.hangulStorage = Module.hangulStorage || {busy: false, again: false};
  if (S.busy) { S.again = true; return; }
  var run = function() {
    S.busy = true;
    S.again = false;
    FS.syncfs(false, function(error) {
      if (error) console.warn("storage: cannot write to IndexedDB: " + error);
      S.busy = false;
      if (S.again) run();
    });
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
