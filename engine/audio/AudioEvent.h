#pragma once

#include <functional>
#include <optional>
#include <string>

namespace engine {

enum class AudioPlayerKind { Audio, Effect, Music };
// End: a sound of the id-based player finished by itself (the trace's "sound-end").
enum class AudioOp { Play, Stop, StopAll, Pause, PauseAll, Resume, ResumeAll, Volume, End };

const char* toString(AudioPlayerKind player);  // "audio", "effect", "music"
const char* toString(AudioOp op);              // "play", "stopAll", ..., "end"

// One call on a player, or the end of a sound. Fields that do not apply to the call are empty.
struct AudioEvent {
  AudioPlayerKind player = AudioPlayerKind::Audio;
  AudioOp op = AudioOp::Play;
  std::optional<std::string> file;
  std::optional<bool> loop;
  std::optional<float> volume;  // the effect player's gain
  std::optional<int> id;        // -1 for a play that could not start
  std::optional<float> pitch;   // effect play only
  std::optional<float> pan;     // effect play only
};

// Called on the main thread, after the call took effect.
using AudioObserver = std::function<void(const AudioEvent&)>;

}  // namespace engine
