#pragma once

#include <memory>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEvent.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/EffectPlayer.h"
#include "engine/audio/MusicPlayer.h"
#include "engine/base/Observers.h"

namespace engine {

// The three players of the process over one backend, and the observers that see every call
// on them. Without a backend nothing plays: every play gives -1 and a log line.
//
//   int id = engine::Audio::player().play("sound/ui_base_2.mp3");
//   engine::Audio::player().setFinishCallback(id, [](int, const std::string&) { ... });
//   engine::Audio::effects().play("title.mp3", false, 1.0f, 0.0f, 1.0f);
//   engine::Audio::music().play("back.mp3", true);
class Audio {
 public:
  static Audio& getInstance();
  static AudioPlayer& player() { return getInstance()._player; }
  static EffectPlayer& effects() { return getInstance()._effects; }
  static MusicPlayer& music() { return getInstance()._music; }

  // Everything playing on the old backend is dropped without callbacks.
  void setBackend(std::unique_ptr<AudioBackend> backend);
  AudioBackend* getBackend() const { return _backend.get(); }
  // What plays goes on on the new backend from where it is, under the same ids and with the
  // same callbacks (the sound device taking over from the virtual backend once it is open).
  // A sound the new one cannot play ends at the next update, with its callback.
  void switchBackend(std::unique_ptr<AudioBackend> backend);

  // Observers see every call on the players and every end of a sound.
  ObserverToken addObserver(AudioObserver observer) { return _observers.add(std::move(observer)); }
  void removeObserver(ObserverToken token) { _observers.remove(token); }

  // The per-frame step, called by the Director's frame step once the clock advanced, before
  // its frame listeners: advances the backend (the game clock drives every sound: virtual ones
  // end by it, the device's are looked at) and runs the finish callbacks of the sounds that
  // ended.
  void update(float dt);

  // Stops everything and forgets callbacks and volumes; backend and observers stay (tests).
  void reset();

 private:
  friend class VoicePlayer;
  friend class MusicPlayer;
  Audio();
  void emit(const AudioEvent& event) const;
  int nextId() { return _nextId++; }

  std::unique_ptr<AudioBackend> _backend;
  mutable ObserverList<const AudioEvent&> _observers;
  std::vector<int> _lost;   // voices a switch of backend could not carry over
  std::vector<int> _ended;  // the voices update() is telling about
  int _nextId = 1;          // ids are never reused, so a stale one cannot reach a newer sound
  AudioPlayer _player;
  EffectPlayer _effects;
  MusicPlayer _music;
};

}  // namespace engine
