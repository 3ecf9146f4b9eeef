/*
 * Samples keyframe timelines at a given time, writes the result into a skeleton, and looks things
 * up by name. AnimationClip::apply() finds the key at or before the time in each timeline; bone
 * and colour values then blend towards the next key by a fraction shaped by the earlier key's
 * curve. Bone values are offsets or factors on the setup pose, while colours and attachments
 * replace what the slot has. A time before the first key writes nothing. Keys must be sorted by
 * time, because the search is binary.
 */
#include "engine/skeleton/SkeletonData.h"

#include <algorithm>
#include <cmath>

#include "engine/skeleton/Skeleton.h"

namespace engine::skeleton {

namespace {

// Cubic from 0 to 1 with inner control values p1, p2.
float bezier(float t, float p1, float p2) {
  float u = 1 - t;
  return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

// Derivative of bezier() in t, which the Newton steps of Curve::apply() divide by.
float bezierSlope(float t, float p1, float p2) {
  float u = 1 - t;
  return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
}

// Index of the last key at or before `time`; -1 when time is before the first key.
template <class Key>
int keyBefore(const std::vector<Key>& keys, float time) {
  // Finds the first key later than time, so the last of several keys at one time counts: keys at
  // 0, 1, 1, 2 and time 1 give 3 - 1 = 2.
  auto it = std::upper_bound(keys.begin(), keys.end(), time,
                             [](float t, const Key& k) { return t < k.time; });
  return static_cast<int>(it - keys.begin()) - 1;
}

// Where between key i and key i+1 `time` lies, shaped by key i's curve.
template <class Key>
float fraction(const std::vector<Key>& keys, int i, float time) {
  const Key& k0 = keys[static_cast<size_t>(i)];
  const Key& k1 = keys[static_cast<size_t>(i) + 1];
  float span = k1.time - k0.time;
  float t = span > 0 ? (time - k0.time) / span : 1.0f;
  return k0.curve.apply(std::clamp(t, 0.0f, 1.0f));
}

float lerp(float a, float b, float f) {
  return a + (b - a) * f;
}

// Shortest way round from a to b, in degrees.
float angleDelta(float a, float b) {
  // From 350 to 10 the difference is -340, which becomes 20; from 10 to 350 it becomes -20. A full
  // turn between two keys comes out as no movement.
  float d = std::fmod(b - a, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

void applyBone(const BoneTimeline& tl, const BoneData& setup, Bone& bone, float time) {
  int i = keyBefore(tl.keys, time);
  if (i < 0) return;
  const BoneKey& k0 = tl.keys[static_cast<size_t>(i)];
  float x = k0.x, y = k0.y;
  // At or past the last key there is nothing to blend towards, so that key's value holds.
  if (static_cast<size_t>(i) + 1 < tl.keys.size()) {
    const BoneKey& k1 = tl.keys[static_cast<size_t>(i) + 1];
    float f = fraction(tl.keys, i, time);
    if (tl.property == BoneProperty::Rotate) {
      x = k0.x + angleDelta(k0.x, k1.x) * f;
    } else {
      x = lerp(k0.x, k1.x, f);
      y = lerp(k0.y, k1.y, f);
    }
  }
  // Written from the setup pose, not the bone's current value, so applying a clip twice does not
  // add up. A scale key of 1.5 on a setup scale of 2 gives 3.
  switch (tl.property) {
    case BoneProperty::Rotate:
      bone.rotation = setup.rotation + x;
      break;
    case BoneProperty::Translate:
      bone.x = setup.x + x;
      bone.y = setup.y + y;
      break;
    case BoneProperty::Scale:
      bone.scaleX = setup.scaleX * x;
      bone.scaleY = setup.scaleY * y;
      break;
    case BoneProperty::Shear:
      bone.shearX = setup.shearX + x;
      bone.shearY = setup.shearY + y;
      break;
  }
}

}  // namespace

float Curve::apply(float t) const {
  switch (kind) {
    case Kind::Linear:
      return t;
    case Kind::Stepped:
      return t < 1 ? 0.0f : 1.0f;
    case Kind::Bezier:
      break;
  }
  // Find the curve parameter whose x is t (x is monotonic since cx1, cx2 lie in 0..1):
  // Newton steps, falling back to bisection when a step leaves the bracket.
  float lo = 0, hi = 1, s = t;
  for (int i = 0; i < 20; ++i) {
    float err = bezier(s, cx1, cx2) - t;
    if (std::fabs(err) < 1e-6f) break;
    if (err > 0) {
      hi = s;
    } else {
      lo = s;
    }
    float slope = bezierSlope(s, cx1, cx2);
    // A nearly flat slope gives -1, which can't lie above lo, so the next line bisects instead of
    // dividing by almost zero.
    float next = slope > 1e-6f ? s - err / slope : -1.0f;
    s = (next > lo && next < hi) ? next : (lo + hi) / 2;
  }
  // With control points (0.5, 0) and (0.5, 0), t = 0.5 is met at s = 0.5 and the result is 0.125,
  // a slow start.
  return bezier(s, cy1, cy2);
}

void AnimationClip::apply(Skeleton& skeleton, float time) const {
  const SkeletonData& data = skeleton.data();
  auto& bonesNow = skeleton.bones();
  auto& slotsNow = skeleton.slots();
  for (const BoneTimeline& tl : bones) {
    auto b = static_cast<size_t>(tl.bone);
    applyBone(tl, data.bones[b], bonesNow[b], time);
  }
  for (const AttachmentTimeline& tl : attachments) {
    int i = keyBefore(tl.keys, time);
    if (i >= 0)
      slotsNow[static_cast<size_t>(tl.slot)].attachment =
          tl.keys[static_cast<size_t>(i)].attachment;
  }
  for (const ColorTimeline& tl : colors) {
    int i = keyBefore(tl.keys, time);
    if (i < 0) continue;
    Color4F c = tl.keys[static_cast<size_t>(i)].color;
    if (static_cast<size_t>(i) + 1 < tl.keys.size()) {
      const Color4F& n = tl.keys[static_cast<size_t>(i) + 1].color;
      float f = fraction(tl.keys, i, time);
      c = {lerp(c.r, n.r, f), lerp(c.g, n.g, f), lerp(c.b, n.b, f), lerp(c.a, n.a, f)};
    }
    slotsNow[static_cast<size_t>(tl.slot)].color = c;
  }
}

const AnimationClip* SkeletonData::findAnimation(const std::string& name) const {
  for (const AnimationClip& a : animations) {
    // Points into the animations vector, so it holds only while that vector is unchanged.
    if (a.name == name) return &a;
  }
  return nullptr;
}

int SkeletonData::findBone(const std::string& name) const {
  for (size_t i = 0; i < bones.size(); ++i) {
    if (bones[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int SkeletonData::findSlot(const std::string& name) const {
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int SkeletonData::findAttachment(int slot, const std::string& name) const {
  if (slot < 0 || static_cast<size_t>(slot) >= skin.size()) return -1;
  const auto& names = skin[static_cast<size_t>(slot)];
  auto it = names.find(name);
  return it == names.end() ? -1 : it->second;
}

}  // namespace engine::skeleton
