/*
 * Plays skeleton animations on numbered tracks, each holding a current entry and a linked chain of
 * queued ones. update() moves the track clocks, hands over to entries that are due and collects
 * completed loops, while apply() poses the skeleton from those clocks. fireCompletions() calls the
 * listener separately, so that it can change tracks without disturbing the walk over them. Entries
 * are shared by the tracks, the completion lists and the callers, and a flag on each entry says
 * whether a held completion still counts.
 */
#include "engine/skeleton/AnimationState.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/skeleton/Skeleton.h"

namespace engine::skeleton {
namespace {

// A file may give a clip a vanishing duration: the count stops at INT_MAX instead of
// overflowing the conversion.
int wholeLoops(double trackTime, double duration) {
  const double loops = std::floor(trackTime / duration);
  return loops >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(loops);
}

}  // namespace

int TrackEntry::getCompletedLoops() const {
  float duration = _animation->duration;
  // Without a length there is nothing to divide by, so the count kept by advance() is the answer.
  if (duration <= 0) return _reportedLoops;
  return wholeLoops(_trackTime, duration);
}

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data, std::string logName)
    : _data(std::move(data)), _logName(std::move(logName)) {}

const AnimationClip* AnimationState::find(const std::string& name) const {
  const AnimationClip* clip = _data ? _data->findAnimation(name) : nullptr;
  if (!clip) warn("skeleton %s: no animation '%s'", _logName.c_str(), name.c_str());
  return clip;
}

TrackEntryPtr AnimationState::makeEntry(int track, const AnimationClip* clip, bool loop) const {
  auto entry = std::make_shared<TrackEntry>();
  entry->_data = _data;
  entry->_animation = clip;
  entry->_track = track;
  entry->_loop = loop;
  return entry;
}

// Queued entries are marked too, as they leave with the current one. _interrupted makes
// fireCompletions() drop completions already collected; an ordinary hand-over in update() does not
// set it, so the outgoing entry's last completion is still sent.
void AnimationState::stopChain(const TrackEntryPtr& entry) {
  for (TrackEntry* e = entry.get(); e; e = e->_next.get()) {
    e->_active = false;
    e->_interrupted = true;
  }
}

TrackEntryPtr AnimationState::setAnimation(int track, const std::string& name, bool loop) {
  const AnimationClip* clip = find(name);
  if (!clip) return nullptr;
  clearTrack(track);
  TrackEntryPtr entry = makeEntry(track, clip, loop);
  entry->_started = true;
  _tracks[track] = entry;
  return entry;
}

TrackEntryPtr AnimationState::addAnimation(int track, const std::string& name, bool loop,
                                           float delay) {
  const AnimationClip* clip = find(name);
  if (!clip) return nullptr;
  TrackEntryPtr entry = makeEntry(track, clip, loop);
  auto it = _tracks.find(track);
  if (it == _tracks.end()) {
    entry->_delay = std::max(0.0f, delay);
    // With no delay the entry counts as started at once, so apply() poses it even before the next
    // update().
    entry->_started = entry->_delay == 0;
    _tracks[track] = entry;
    return entry;
  }
  TrackEntry* last = it->second.get();
  while (last->_next) last = last->_next.get();
  double start = delay;
  // The result is a time on the previous entry's clock. A 2 s loop now at 5 s next ends at 2 * (2
  // + 1) = 6, so a delay of -0.5 gives 5.5. If that loop is still waiting to start, its first end,
  // 2, is used.
  if (delay <= 0) {
    double end = last->_animation->duration;
    if (last->_loop && last->_started && end > 0)
      end *= std::floor(last->_trackTime / end) + 1;  // the loop now playing ends
    start = std::max(0.0, end + delay);
  }
  entry->_delay = start;
  last->_next = entry;
  return entry;
}

void AnimationState::clearTracks() {
  for (auto& [index, entry] : _tracks) stopChain(entry);
  _tracks.clear();
}

void AnimationState::clearTrack(int track) {
  auto it = _tracks.find(track);
  if (it == _tracks.end()) return;
  stopChain(it->second);
  _tracks.erase(it);
}

TrackEntryPtr AnimationState::getCurrent(int track) const {
  auto it = _tracks.find(track);
  return it == _tracks.end() ? nullptr : it->second;
}

std::map<int, std::string> AnimationState::getTrackAnimations() const {
  std::map<int, std::string> names;
  for (const auto& [index, entry] : _tracks) names[index] = entry->getAnimationName();
  return names;
}

void AnimationState::advance(const TrackEntryPtr& entry, double dt) {
  TrackEntry& e = *entry;
  e._trackTime += dt;
  double duration = e._animation->duration;
  int loops = 0;
  if (!e._loop) {
    loops = e._trackTime >= duration ? 1 : 0;
  } else if (duration > 0) {
    loops = wholeLoops(e._trackTime, duration);
  } else {
    loops = e._reportedLoops + (dt > 0 ? 1 : 0);  // an empty loop ends every frame
  }
  // A non-looping entry stays at 1 once past its end, so this comparison keeps it from completing
  // again in later frames.
  if (loops > e._reportedLoops) {
    e._reportedLoops = loops;
    _completed.push_back(entry);
  }
}

void AnimationState::update(float dt) {
  for (auto& [index, current] : _tracks) {
    double step = static_cast<double>(dt) * _timeScale * current->_timeScale;
    if (!current->_started) {
      current->_waited += step;
      if (current->_waited < current->_delay) continue;
      current->_started = true;
      // Waiting 0.55 s for a delay of 0.5 leaves 0.05 s to play in this same update.
      step = current->_waited - current->_delay;
    }
    advance(current, step);
    // Hand over to queued entries that are due; the time past the hand-over carries on.
    while (current->_next && current->_trackTime >= current->_next->_delay) {
      // `current` refers to the map's slot, so assigning it below replaces the track's entry. This
      // handle keeps the next entry alive once the old one drops its link.
      TrackEntryPtr next = current->_next;
      double over = current->_trackTime - next->_delay;
      current->_active = false;
      current->_next.reset();
      next->_started = true;
      current = next;
      advance(current, over);
    }
  }
}

void AnimationState::apply(Skeleton& skeleton) const {
  for (const auto& [index, entry] : _tracks) {
    if (!entry->_started) continue;
    double duration = entry->_animation->duration;
    double time = entry->_trackTime;
    if (entry->_loop) {
      // A 2 s loop at 5 s is sampled at 1, and exactly at its end it is sampled at 0.
      time = duration > 0 ? std::fmod(time, duration) : 0;
    } else {
      time = std::min(time, duration);
    }
    entry->_animation->apply(skeleton, static_cast<float>(time));
  }
}

void AnimationState::fireCompletions() {
  if (_completed.empty()) return;
  // A listener that fires again (its own update) gets a list of its own.
  std::vector<TrackEntryPtr> nested;
  // A non-empty _firing means an outer call is still walking it, which is why it is cleared only
  // after the last listener call.
  std::vector<TrackEntryPtr>& firing = _firing.empty() ? _firing : nested;
  firing.swap(_completed);
  // By track, in the order they completed (an insertion sort: stable, a few entries, and no
  // buffer to allocate).
  for (size_t i = 1; i < firing.size(); ++i) {
    for (size_t j = i; j > 0 && firing[j]->_track < firing[j - 1]->_track; --j) {
      std::swap(firing[j], firing[j - 1]);
    }
  }
  const std::shared_ptr<CompletionListener> listener = _listener;  // it may replace itself
  for (const TrackEntryPtr& entry : firing) {
    // Tested for each entry in turn, since an earlier listener call may have cleared this one's
    // track.
    if (entry->_interrupted || !listener || !*listener) continue;
    (*listener)(*entry);
  }
  firing.clear();
}

}  // namespace engine::skeleton
