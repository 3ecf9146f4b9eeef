#include "engine/setup/AudioDeviceOpener.h"

#include <exception>
#include <mutex>

#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/WorkerPool.h"

namespace engine {

// Shared with the function posted to the main thread, which may run after the opener is gone.
struct AudioDeviceOpener::State {
  std::mutex mutex;
  std::unique_ptr<AudioBackend> device;  // opened, not yet handed over
  bool closed = false;                   // the opener is gone: nothing more is handed over
  bool inUse = false;
  WorkerJob opening;
};

AudioDeviceOpener::AudioDeviceOpener(Open open, Post post) : _state(std::make_shared<State>()) {
  // Without a thread the device opens here, before the constructor returns.
  auto opening = [state = _state, open = std::move(open), post = std::move(post)] {
    std::string error;
    std::unique_ptr<AudioBackend> device;
    try {
      device = open(error);
    } catch (const std::exception& e) {  // on the worker it would end the program
      error = e.what();
    }
    if (!device) {
      post([error] { warn("audio: no sound device (%s); sounds only keep time", error.c_str()); });
      return;
    }
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->device = std::move(device);
    }
    post([state] {
      std::unique_ptr<AudioBackend> opened;
      {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->closed) return;
        opened = std::move(state->device);
      }
      if (!opened) return;
      log("audio: sound device open (%s)", opened->name());
      Audio::getInstance().switchBackend(std::move(opened));
      state->inUse = true;
    });
  };
  WorkerPool::shared().submit(std::move(opening), WithoutThread::RunHere, &_state->opening);
}

AudioDeviceOpener::~AudioDeviceOpener() {
  _state->opening.wait();
  std::unique_ptr<AudioBackend> unused;
  std::lock_guard<std::mutex> lock(_state->mutex);
  _state->closed = true;
  unused = std::move(_state->device);
}

bool AudioDeviceOpener::deviceInUse() const {
  return _state->inUse;
}

}  // namespace engine
