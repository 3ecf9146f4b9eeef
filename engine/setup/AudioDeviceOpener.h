#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace engine {

// Opens the sound device on the worker pool, so that neither the window nor a frame waits for
// it (where no thread can be had, it opens at once, on the calling thread). Until it is open the process's current backend (the virtual one) keeps time for what
// plays; once open, a function posted to the main thread hands every sound over to it where it
// is (Audio::switchBackend), ids and end callbacks kept. A device that does not open leaves the
// current backend, with a log line saying why.
class AudioDeviceOpener {
 public:
  // Runs on a pool thread: the device, or null with the reason.
  using Open = std::function<std::unique_ptr<AudioBackend>(std::string& error)>;
  // Queues a function for the main thread (the scheduler's main-thread queue).
  using Post = std::function<void(std::function<void()>)>;

  AudioDeviceOpener(Open open, Post post);
  // Waits for the worker; a device that opened but was never handed over closes here.
  ~AudioDeviceOpener();
  AudioDeviceOpener(const AudioDeviceOpener&) = delete;
  AudioDeviceOpener& operator=(const AudioDeviceOpener&) = delete;

  // The device is open and playing what plays (main thread).
  bool deviceInUse() const;

 private:
  struct State;
  std::shared_ptr<State> _state;
};

}  // namespace engine
