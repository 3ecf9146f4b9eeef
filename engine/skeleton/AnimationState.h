#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/skeleton/SkeletonData.h"

namespace engine::skeleton {

class Skeleton;

// One animation playing (or queued) on a track. Handed out as a shared handle: it stays
// readable after the track lets go of it.
class TrackEntry {
 public:
  int getTrackIndex() const { return _track; }
  const std::string& getAnimationName() const { return _animation->name; }
  float getAnimationDuration() const { return _animation->duration; }
  bool getLoop() const { return _loop; }
  // Seconds played since the entry started (not wrapped by loops).
  float getTrackTime() const { return static_cast<float>(_trackTime); }
  // Whole loops played: getTrackTime() / getAnimationDuration(), truncated.
  int getCompletedLoops() const;
  // When it starts: seconds after the previous entry's start, or on an empty track after the
  // call that queued it.
  float getDelay() const { return static_cast<float>(_delay); }
  float getTimeScale() const { return _timeScale; }
  void setTimeScale(float scale) { _timeScale = scale; }
  // False once the entry was replaced, cleared or its track moved on.
  bool isActive() const { return _active; }

 private:
  friend class AnimationState;

  std::shared_ptr<const SkeletonData> _data;  // keeps _animation alive with the handle
  const AnimationClip* _animation = nullptr;
  int _track = 0;
  bool _loop = false;
  bool _active = true;
  bool _started = false;      // an entry queued behind another waits for it
  bool _interrupted = false;  // set, add or clear took it off its track
  double _trackTime = 0;
  double _delay = 0;
  double _waited = 0;  // on an empty track: time spent waiting for the delay
  float _timeScale = 1;
  int _reportedLoops = 0;  // completions sent so far
  std::shared_ptr<TrackEntry> _next;
};

using TrackEntryPtr = std::shared_ptr<TrackEntry>;

// Tracks of animations over one skeleton. Tracks are sparse (0, 3, 100, 200...) and applied in
// ascending order, so a higher track wins where two key the same bone; a track without an
// entry leaves its bones alone. No cross-fading: a new entry takes over at once.
class AnimationState {
 public:
  // Called for every loop a looping entry completes and once when a non-looping entry reaches
  // its end, in the frame where it happens (once per frame, however many loops a long frame
  // spans). The entry tells its track, track time and duration.
  using CompletionListener = std::function<void(TrackEntry& entry)>;

  // `logName` (the skeleton's file) goes into the log line of an unknown animation.
  explicit AnimationState(std::shared_ptr<const SkeletonData> data, std::string logName = "");

  // Null (and one log line) when the animation does not exist; the track is then unchanged.
  TrackEntryPtr setAnimation(int track, const std::string& name, bool loop);
  // Queued after the last entry of the track: delay > 0 counts from that entry's start,
  // delay <= 0 from its end (for a looping one, its next loop end) plus delay. On an empty
  // track the entry starts after `delay` seconds.
  TrackEntryPtr addAnimation(int track, const std::string& name, bool loop, float delay);
  void clearTracks();
  void clearTrack(int track);
  TrackEntryPtr getCurrent(int track) const;
  // Track index -> animation name of every current entry.
  std::map<int, std::string> getTrackAnimations() const;

  void setCompletionListener(CompletionListener listener) {
    _listener = std::make_shared<CompletionListener>(std::move(listener));
  }

  // Advances every track; completions are held until fireCompletions().
  void update(float dt);
  void apply(Skeleton& skeleton) const;
  // Sends held completions, in track order, skipping entries that stopped meanwhile. The
  // listener may set, add and clear animations.
  void fireCompletions();

  float getTimeScale() const { return _timeScale; }
  void setTimeScale(float scale) { _timeScale = scale; }

 private:
  const AnimationClip* find(const std::string& name) const;
  TrackEntryPtr makeEntry(int track, const AnimationClip* clip, bool loop) const;
  void advance(const TrackEntryPtr& entry, double dt);
  static void stopChain(const TrackEntryPtr& entry);

  std::shared_ptr<const SkeletonData> _data;
  std::string _logName;
  std::map<int, TrackEntryPtr> _tracks;
  std::vector<TrackEntryPtr> _completed;
  std::vector<TrackEntryPtr> _firing;  // the completions being told; both keep their capacity
  // Shared, so that firing holds the listener without copying what it captures.
  std::shared_ptr<CompletionListener> _listener;
  float _timeScale = 1;
};

}  // namespace engine::skeleton
