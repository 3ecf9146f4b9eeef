#pragma once

#include <memory>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/skeleton/SkeletonData.h"

namespace engine::skeleton {

// A bone's current local transform and, after updateWorldTransform, its world matrix:
// world = [a b; c d] * local + (worldX, worldY), in skeleton space.
struct Bone {
  float x = 0, y = 0, rotation = 0;
  float scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
  float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
};

struct Slot {
  Color4F color;
  int attachment = -1;
};

// One posable instance of shared skeleton data.
class Skeleton {
 public:
  explicit Skeleton(std::shared_ptr<const SkeletonData> data);

  void setToSetupPose();
  void setBonesToSetupPose();
  void setSlotsToSetupPose();
  // Bones are ordered parent first, so one pass suffices.
  void updateWorldTransform();

  // The four corners of the slot's attachment in skeleton space (as RegionAttachment::corners);
  // false when the slot shows nothing. Needs an up-to-date world transform.
  bool slotCorners(size_t slot, float out[8]) const;
  // Axis-aligned box of every shown attachment; a zero rectangle when none.
  Rect bounds() const;

  const SkeletonData& data() const { return *_data; }
  const std::shared_ptr<const SkeletonData>& sharedData() const { return _data; }
  std::vector<Bone>& bones() { return _bones; }
  const std::vector<Bone>& bones() const { return _bones; }
  std::vector<Slot>& slots() { return _slots; }
  const std::vector<Slot>& slots() const { return _slots; }

 private:
  std::shared_ptr<const SkeletonData> _data;
  std::vector<Bone> _bones;
  std::vector<Slot> _slots;
};

}  // namespace engine::skeleton
