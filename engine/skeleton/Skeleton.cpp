/*
 * Holds one pose of a skeleton and turns it into positions. Local bone values come from the shared
 * setup data or are changed through bones(); updateWorldTransform() combines them into world
 * matrices, which slotCorners() and bounds() read without refreshing. After a change to a bone,
 * updateWorldTransform() has to run before corners or bounds are asked for.
 */
#include "engine/skeleton/Skeleton.h"

#include <algorithm>
#include <cmath>

namespace engine::skeleton {

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
}

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : _data(std::move(data)) {
  _bones.resize(_data->bones.size());
  _slots.resize(_data->slots.size());
  setToSetupPose();
  updateWorldTransform();
}

void Skeleton::setToSetupPose() {
  setBonesToSetupPose();
  setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose() {
  for (size_t i = 0; i < _bones.size(); ++i) {
    const BoneData& d = _data->bones[i];
    Bone& b = _bones[i];
    b.x = d.x;
    b.y = d.y;
    b.rotation = d.rotation;
    b.scaleX = d.scaleX;
    b.scaleY = d.scaleY;
    b.shearX = d.shearX;
    b.shearY = d.shearY;
  }
}

void Skeleton::setSlotsToSetupPose() {
  for (size_t i = 0; i < _slots.size(); ++i) {
    _slots[i].color = _data->slots[i].color;
    _slots[i].attachment = _data->slots[i].attachment;
  }
}

void Skeleton::updateWorldTransform() {
  for (size_t i = 0; i < _bones.size(); ++i) {
    Bone& b = _bones[i];
    // Each axis has its own angle, so unequal shear tilts the axes against each other. Without
    // rotation or shear, scales of 2 and 3 give the matrix [2 0; 0 3].
    float rx = (b.rotation + b.shearX) * kDegToRad;
    float ry = (b.rotation + 90 + b.shearY) * kDegToRad;
    float la = std::cos(rx) * b.scaleX, lb = std::cos(ry) * b.scaleY;
    float lc = std::sin(rx) * b.scaleX, ld = std::sin(ry) * b.scaleY;
    int parent = _data->bones[i].parent;
    if (parent < 0) {
      b.a = la;
      b.b = lb;
      b.c = lc;
      b.d = ld;
      b.worldX = b.x;
      b.worldY = b.y;
      continue;
    }
    const Bone& p = _bones[static_cast<size_t>(parent)];
    // The offset goes through the parent's whole matrix: under a parent at (10, 0) turned by 90
    // degrees, a child with x = 5 lands at (10, 5).
    b.worldX = p.a * b.x + p.b * b.y + p.worldX;
    b.worldY = p.c * b.x + p.d * b.y + p.worldY;
    b.a = p.a * la + p.b * lc;
    b.b = p.a * lb + p.b * ld;
    b.c = p.c * la + p.d * lc;
    b.d = p.c * lb + p.d * ld;
  }
}

bool Skeleton::slotCorners(size_t slot, float out[8]) const {
  int index = _slots[slot].attachment;
  // `out` is left untouched here, so callers must test the result before reading it.
  if (index < 0) return false;
  const RegionAttachment& att = _data->attachments[static_cast<size_t>(index)];
  const Bone& b = _bones[static_cast<size_t>(_data->slots[slot].bone)];
  for (int k = 0; k < 4; ++k) {
    float x = att.corners[2 * k], y = att.corners[2 * k + 1];
    out[2 * k] = b.a * x + b.b * y + b.worldX;
    out[2 * k + 1] = b.c * x + b.d * y + b.worldY;
  }
  return true;
}

Rect Skeleton::bounds() const {
  bool any = false;
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  float v[8];
  for (size_t s = 0; s < _slots.size(); ++s) {
    if (!slotCorners(s, v)) continue;
    for (int k = 0; k < 4; ++k) {
      float x = v[2 * k], y = v[2 * k + 1];
      // The first corner seeds all four limits; starting from zero would pull the origin into
      // every box.
      if (!any) {
        minX = maxX = x;
        minY = maxY = y;
        any = true;
      }
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace engine::skeleton
