#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/scene/Node.h"
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/Skeleton.h"

namespace engine {

class Texture;

// A skeletal animation in the scene graph: a skeleton read from JSON + atlas files, posed by
// tracks of animations every frame and drawn as textured quads. The node's origin is the
// skeleton's origin; its content size stays zero and getBoundingBox() is the current pose.
//
//   auto* hero = SkeletonAnimation::createWithJsonFile("A/dodam.json", "A/dodam.atlas", 1);
//   hero->setAnimation(0, "1", true);
//   hero->setCompleteListener([](TrackEntry* e) { if (e->getTrackIndex() == 2) ...; });
//   layer->addChild(hero);
class SkeletonAnimation : public Node {
 public:
  using TrackEntry = skeleton::TrackEntry;
  // The entry that completed a loop or ended; valid during the call.
  using CompleteListener = std::function<void(TrackEntry* entry)>;

  // Files are asset names. Missing or broken files give an empty node (draws nothing, a zero
  // box, every call accepted) and one log line naming the file. Files read once are shared by
  // every node made from them at the same scale.
  static SkeletonAnimation* createWithJsonFile(const std::string& jsonFile,
                                               const std::string& atlasFile, float scale = 1);

  // The skeletons of a folder's listing (FileUtils::listFiles; each .json beside an .atlas of
  // the same name) read and parsed on workers ahead of the scene that shows them, at scale 1.
  // A node made meanwhile takes its data, waiting while it is parsed. Nothing is logged ahead:
  // what the parse skipped is logged when taken, and a pair that fails there is read again,
  // and logged, by the node.
  static void preloadSkeletons(const std::vector<std::string>& listing);
  // Drops what was parsed ahead and not taken (a test ending); waits for it; counts it.
  static void cancelPreloads();
  static void waitForPreloads();
  static size_t preloadsPending();
  // Still being parsed (benchmarks pace frames meanwhile).
  static size_t preloadsUnderWay();

  const char* getTypeName() const override { return "SkeletonAnimation"; }
  // False for the empty node of a file that did not load.
  bool hasSkeleton() const { return _skeleton != nullptr; }

  // --- tracks ---
  // Replaces what the track plays. An unknown name logs one line and returns null. The entry
  // stays valid while it is on its track; for later use keep getCurrent(track) instead.
  TrackEntry* setAnimation(int track, const std::string& name, bool loop);
  // Queued after the track's last entry; delay <= 0 counts from that entry's end (see
  // skeleton::AnimationState::addAnimation).
  TrackEntry* addAnimation(int track, const std::string& name, bool loop, float delay = 0);
  TrackEntry* getCurrent(int track = 0) const;
  // The bones keep the pose they have; setToSetupPose() puts them back.
  void clearTracks();
  void clearTrack(int track = 0);
  void setToSetupPose();
  void setBonesToSetupPose();
  void setSlotsToSetupPose();
  void setCompleteListener(CompleteListener listener);
  void setTimeScale(float scale);
  float getTimeScale() const;
  // Track -> animation name of every track that has an entry, for the tree dump.
  std::map<int, std::string> getTrackAnimationNames() const;

  // --- pose ---
  // Box of every shown attachment in the parent's coordinates; a zero size at the node's
  // position when nothing is shown. The pose is brought up to date first, so the box after
  // setAnimation is that of the animation's first frame.
  Rect getBoundingBox() const override;
  // The pose in the node's own coordinates.
  Rect getSkeletonBounds() const;
  const skeleton::Skeleton* getSkeleton() const { return _skeleton.get(); }

  // Advances the tracks (a scheduler update of the node: paused with it), poses the skeleton
  // and then reports completions. update(0) only poses.
  void update(float dt) override;
  void draw(DrawList& list, const AffineTransform& transform) override;

  SkeletonAnimation();
  ~SkeletonAnimation() override;

 private:
  struct Files;
  // Reads both files, or says why not (the message names the file, `failed` is that file).
  static std::shared_ptr<const Files> loadFiles(const std::string& jsonFile,
                                                const std::string& atlasFile, float scale,
                                                std::string& error, std::string& failed);
  bool initWithFiles(const std::string& jsonFile, const std::string& atlasFile, float scale);
  void markPoseDirty() { _poseDirty = true; }
  // Applies the tracks at their current times if anything changed since the last pose.
  void pose() const;

  std::shared_ptr<const Files> _files;
  std::unique_ptr<skeleton::Skeleton> _skeleton;
  std::unique_ptr<skeleton::AnimationState> _state;
  CompleteListener _listener;
  mutable bool _poseDirty = true;
};

}  // namespace engine
