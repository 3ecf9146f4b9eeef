#pragma once

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Color.h"
#include "engine/skeleton/Atlas.h"

namespace engine::skeleton {

enum class BlendMode { Normal, Additive, Multiply, Screen };

struct BoneData {
  std::string name;
  int parent = -1;  // always an earlier bone
  float length = 0;
  float x = 0, y = 0, rotation = 0;
  float scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
};

struct SlotData {
  std::string name;
  int bone = 0;
  Color4F color;
  int attachment = -1;  // setup attachment, index into SkeletonData::attachments
  BlendMode blend = BlendMode::Normal;
};

// A picture on a bone. The corners are worked out at load time in the bone's space.
struct RegionAttachment {
  std::string name;
  std::string path;  // atlas region
  Color4F color;
  int page = 0;
  std::array<float, 8> corners{};  // x, y of bottom-left, bottom-right, top-right, top-left
  RegionUVs uvs{};
};

// How a key's value moves towards the next key.
struct Curve {
  enum class Kind { Linear, Stepped, Bezier };
  Kind kind = Kind::Linear;
  float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;

  // Fraction of the value change at time fraction t (0..1).
  float apply(float t) const;
};

enum class BoneProperty { Rotate, Translate, Scale, Shear };

struct BoneKey {
  float time = 0;
  float x = 0, y = 0;  // a rotate key uses x for its angle
  Curve curve;
};

struct BoneTimeline {
  int bone = 0;
  BoneProperty property = BoneProperty::Rotate;
  std::vector<BoneKey> keys;
};

struct AttachmentKey {
  float time = 0;
  int attachment = -1;  // -1: none
};

struct AttachmentTimeline {
  int slot = 0;
  std::vector<AttachmentKey> keys;
};

struct ColorKey {
  float time = 0;
  Color4F color;
  Curve curve;
};

struct ColorTimeline {
  int slot = 0;
  std::vector<ColorKey> keys;
};

class Skeleton;

struct AnimationClip {
  std::string name;
  float duration = 0;  // the last key's time
  std::vector<BoneTimeline> bones;
  std::vector<AttachmentTimeline> attachments;
  std::vector<ColorTimeline> colors;

  // Poses the skeleton at `time` (already wrapped for a loop). Bones and slots no timeline
  // names are left alone.
  void apply(Skeleton& skeleton, float time) const;
};

// Everything read from one JSON file; shared by every skeleton made from it.
struct SkeletonData {
  std::vector<BoneData> bones;
  std::vector<SlotData> slots;  // draw order
  std::vector<RegionAttachment> attachments;
  // Default skin: per slot, attachment name -> index into `attachments`.
  std::vector<std::unordered_map<std::string, int>> skin;
  std::vector<AnimationClip> animations;
  std::shared_ptr<const Atlas> atlas;

  const AnimationClip* findAnimation(const std::string& name) const;
  int findBone(const std::string& name) const;
  int findSlot(const std::string& name) const;
  int findAttachment(int slot, const std::string& name) const;
};

}  // namespace engine::skeleton
