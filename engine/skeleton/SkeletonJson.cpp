/*
 * Turns the text of a skeleton JSON file into SkeletonData, with names replaced by indexes and
 * distances already scaled. A Reader walks the parsed document in a fixed order: bones, slots, the
 * default skin, the slots' setup attachments, then animations, because each step looks up names
 * that earlier steps recorded. Trouble takes one of two ways. A wrong type, an unknown bone or
 * slot, or a missing region throws ParseError and abandons the file, while features that are not
 * supported are noted in a set of skipped lines and reading goes on.
 */
#include "engine/skeleton/SkeletonJson.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cmath>
#include <limits>
#include <set>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/base/ReadLimits.h"

namespace engine::skeleton {

namespace {

using rapidjson::Value;

// Thrown inside this file only; read() turns it into its error text.
struct ParseError {
  std::string message;
};

// `where` is the path of the value in the document, built up by the callers, so a message reads
// like "bones[3].name: missing".
[[noreturn]] void fail(const std::string& where, const std::string& what) {
  throw ParseError{where + ": " + what};
}

std::string quoted(const std::string& s) {
  return "'" + s + "'";
}

// Good for one document: the name indexes and skipped lines are filled by read() and not cleared,
// so a second document would find its bones already taken.
class Reader {
 public:
  Reader(std::shared_ptr<const Atlas> atlas, float scale)
      : _atlas(std::move(atlas)), _scale(scale) {}

  std::shared_ptr<SkeletonData> read(const Value& root);
  // A set, so a feature used a hundred times gives one line, and the lines come out sorted.
  const std::set<std::string>& skipped() const { return _skipped; }

 private:
  void readBones(const Value& root);
  void readSlots(const Value& root);
  void readSkins(const Value& root);
  void readSkin(const Value& skin, const std::string& where);
  RegionAttachment readRegion(const std::string& name, const Value& v, const std::string& where);
  void readAnimation(const std::string& name, const Value& v, const std::string& where);
  void readBoneTimelines(AnimationClip& clip, const Value& v, const std::string& where);
  void readSlotTimelines(AnimationClip& clip, const Value& v, const std::string& where);
  Curve readCurve(const Value& key, const std::string& where);
  float keyTime(const Value& key, float previous, const std::string& where, AnimationClip& clip);

  // Returns its argument so that a check can wrap the value where it is used. It must come before
  // member() or an iteration, because rapidjson requires an object for both.
  static const Value& object(const Value& v, const std::string& where) {
    if (!v.IsObject()) fail(where, "not an object");
    return v;
  }
  static const Value& array(const Value& v, const std::string& where) {
    if (!v.IsArray()) fail(where, "not an array");
    return v;
  }
  // Null means the key is absent; a JSON null gives a pointer to a null value, and
  // readSlotTimelines() relies on the difference. The pointer belongs to the document.
  static const Value* member(const Value& obj, const char* key) {
    auto it = obj.FindMember(key);
    return it == obj.MemberEnd() ? nullptr : &it->value;
  }
  // A number past float's range would not convert.
  static float toFloat(const Value& v, const std::string& where) {
    // The range is tested as a double: 1e39 fails because the largest float is about 3.4e38.
    const double d = v.GetDouble();
    if (std::fabs(d) > std::numeric_limits<float>::max()) fail(where, "out of range");
    return static_cast<float>(d);
  }
  // The default stands in for an absent key only. A key with the wrong type, null included, fails
  // the file.
  static float number(const Value& obj, const char* key, float def, const std::string& where) {
    const Value* v = member(obj, key);
    if (!v) return def;
    if (!v->IsNumber()) fail(where + "." + key, "not a number");
    return toFloat(*v, where + "." + key);
  }
  static std::string string(const Value& obj, const char* key, const std::string& def,
                            const std::string& where) {
    const Value* v = member(obj, key);
    if (!v) return def;
    if (!v->IsString()) fail(where + "." + key, "not a string");
    return v->GetString();
  }
  static std::string required(const Value& obj, const char* key, const std::string& where) {
    if (!member(obj, key)) fail(where + "." + key, "missing");
    // The empty default is not used, because the key is known to exist by now.
    return string(obj, key, "", where);
  }
  static Color4F color(const Value& obj, const char* key, const std::string& where);

  // Indexes by name while reading, so a file is read in time linear in its bones and slots.
  int boneIndex(const std::string& name) const {
    auto it = _boneIndex.find(name);
    return it == _boneIndex.end() ? -1 : it->second;
  }
  int slotIndex(const std::string& name) const {
    auto it = _slotIndex.find(name);
    return it == _slotIndex.end() ? -1 : it->second;
  }
  static void limit(const char* what, std::size_t count, std::size_t max) {
    // The message from overLimit() is complete, so it is thrown without a path in front.
    const std::string over = limits::overLimit(what, count, max);
    if (!over.empty()) throw ParseError{over};
  }

  std::shared_ptr<const Atlas> _atlas;
  float _scale;
  std::shared_ptr<SkeletonData> _data;
  std::set<std::string> _skipped;
  std::unordered_map<std::string, int> _boneIndex;
  std::unordered_map<std::string, int> _slotIndex;
};

Color4F Reader::color(const Value& obj, const char* key, const std::string& where) {
  // An absent colour is opaque white, which changes nothing when multiplied in. Six digits leave
  // the fourth channel at 1. For example "ff000080" gives 1, 0, 0 and 128 / 255, about 0.5.
  std::string hex = string(obj, key, "ffffffff", where);
  if (hex.size() != 6 && hex.size() != 8) fail(where + "." + key, "not an RRGGBBAA colour");
  float c[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < hex.size() / 2; ++i) {
    char* end = nullptr;
    std::string byte = hex.substr(2 * i, 2);
    long v = std::strtol(byte.c_str(), &end, 16);
    // strtol stops at the first character that is no hex digit, so "fg" leaves `end` at the g and
    // fails.
    if (*end != '\0') fail(where + "." + key, "not an RRGGBBAA colour");
    c[i] = static_cast<float>(v) / 255.0f;
  }
  return {c[0], c[1], c[2], c[3]};
}

std::shared_ptr<SkeletonData> Reader::read(const Value& root) {
  object(root, "top level");
  _data = std::make_shared<SkeletonData>();
  _data->atlas = _atlas;
  readBones(root);
  readSlots(root);
  // readSkin() indexes this list by slot, so it needs one entry per slot before the skins are
  // read, even for slots that get no attachment.
  _data->skin.resize(_data->slots.size());
  readSkins(root);
  // Setup attachments are named by the slots but live in the skin.
  const Value* slots = member(root, "slots");
  // `slots` is null when the file has none, but then the count is zero and it is not dereferenced.
  // Entry i of the array is slot i because readSlots() keeps one slot for each element or fails.
  for (size_t i = 0; i < _data->slots.size(); ++i) {
    std::string name = string((*slots)[static_cast<rapidjson::SizeType>(i)], "attachment", "",
                              "slots[" + std::to_string(i) + "]");
    if (name.empty()) continue;
    _data->slots[i].attachment = _data->findAttachment(static_cast<int>(i), name);
    // Not an error: the index stays -1 and the slot starts out showing nothing. That also covers a
    // name whose attachment was skipped for its type.
    if (_data->slots[i].attachment < 0)
      _skipped.insert("slot " + quoted(_data->slots[i].name) + ": attachment " + quoted(name) +
                      " is not in the default skin");
  }
  if (const Value* anims = member(root, "animations")) {
    object(*anims, "animations");
    limit("animations", anims->MemberCount(), limits::kSkeletonAnimations);
    for (auto it = anims->MemberBegin(); it != anims->MemberEnd(); ++it) {
      std::string name = it->name.GetString();
      // Runs after the skin is complete, since attachment keys are resolved against it.
      readAnimation(name, it->value, "animations." + name);
    }
  }
  return _data;
}

void Reader::readBones(const Value& root) {
  const Value* bones = member(root, "bones");
  if (!bones) fail("bones", "missing");
  array(*bones, "bones");
  // At least one bone is required, whereas slots, skins and animations may be missing.
  if (bones->Empty()) fail("bones", "empty");
  limit("bones", bones->Size(), limits::kSkeletonBones);
  for (rapidjson::SizeType i = 0; i < bones->Size(); ++i) {
    std::string where = "bones[" + std::to_string(i) + "]";
    const Value& b = object((*bones)[i], where);
    BoneData bone;
    bone.name = required(b, "name", where);
    if (boneIndex(bone.name) >= 0) fail(where + ".name", "duplicate bone " + quoted(bone.name));
    if (member(b, "parent")) {
      std::string parent = string(b, "parent", "", where);
      // A bone is indexed only at the end of its own turn, so a parent that comes later in the
      // file, or the bone itself, is unknown here. This is what keeps parents ahead of children
      // and rules out cycles.
      bone.parent = boneIndex(parent);
      if (bone.parent < 0) fail(where + ".parent", "unknown bone " + quoted(parent));
    }
    // The load scale applies to distances only. At scale 0.5 an x of 40 becomes 20, while angles,
    // shear and scale factors stay as read.
    bone.length = number(b, "length", 0, where) * _scale;
    bone.x = number(b, "x", 0, where) * _scale;
    bone.y = number(b, "y", 0, where) * _scale;
    bone.rotation = number(b, "rotation", 0, where);
    bone.scaleX = number(b, "scaleX", 1, where);
    bone.scaleY = number(b, "scaleY", 1, where);
    bone.shearX = number(b, "shearX", 0, where);
    bone.shearY = number(b, "shearY", 0, where);
    std::string transform = string(b, "transform", "normal", where);
    if (transform != "normal")
      _skipped.insert("bone transform " + quoted(transform) + " read as 'normal'");
    // Taken before the push, so the stored index is the position the bone is about to get.
    _boneIndex.emplace(bone.name, static_cast<int>(_data->bones.size()));
    _data->bones.push_back(bone);
  }
}

void Reader::readSlots(const Value& root) {
  const Value* slots = member(root, "slots");
  if (!slots) return;
  array(*slots, "slots");
  limit("slots", slots->Size(), limits::kSkeletonSlots);
  for (rapidjson::SizeType i = 0; i < slots->Size(); ++i) {
    std::string where = "slots[" + std::to_string(i) + "]";
    const Value& s = object((*slots)[i], where);
    SlotData slot;
    slot.name = required(s, "name", where);
    if (slotIndex(slot.name) >= 0) fail(where + ".name", "duplicate slot " + quoted(slot.name));
    std::string bone = required(s, "bone", where);
    slot.bone = boneIndex(bone);
    // A slot must sit on a known bone, so later code can use slot.bone as an index without
    // checking it.
    if (slot.bone < 0) fail(where + ".bone", "unknown bone " + quoted(bone));
    slot.color = color(s, "color", where);
    string(s, "attachment", "", where);  // type check now; resolved once the skin is read
    // A name other than the three below leaves the blend at Normal.
    std::string blend = string(s, "blend", "normal", where);
    if (blend == "additive") {
      slot.blend = BlendMode::Additive;
    } else if (blend == "multiply") {
      slot.blend = BlendMode::Multiply;
    } else if (blend == "screen") {
      slot.blend = BlendMode::Screen;
    }
    _slotIndex.emplace(slot.name, static_cast<int>(_data->slots.size()));
    _data->slots.push_back(slot);
  }
}

void Reader::readSkins(const Value& root) {
  const Value* skins = member(root, "skins");
  if (!skins) return;
  if (skins->IsArray()) {  // the 3.8 form
    for (rapidjson::SizeType i = 0; i < skins->Size(); ++i) {
      std::string where = "skins[" + std::to_string(i) + "]";
      const Value& s = object((*skins)[i], where);
      // The name is required of every skin in the list, but only the one called "default" is read.
      if (required(s, "name", where) != "default") continue;
      if (const Value* atts = member(s, "attachments")) readSkin(*atts, where + ".attachments");
    }
  } else if (skins->IsObject()) {  // the older form
    if (const Value* def = member(*skins, "default")) readSkin(*def, "skins.default");
  } else {
    fail("skins", "not an array");
  }
}

void Reader::readSkin(const Value& skin, const std::string& where) {
  object(skin, where);
  for (auto s = skin.MemberBegin(); s != skin.MemberEnd(); ++s) {
    std::string slotName = s->name.GetString();
    std::string slotWhere = where + "." + slotName;
    // Skins refer to slots by name, so readSlots() must have run. An unknown slot fails the file,
    // unlike an unsupported attachment type, which is only skipped.
    int slot = slotIndex(slotName);
    if (slot < 0) fail(slotWhere, "unknown slot " + quoted(slotName));
    object(s->value, slotWhere);
    for (auto a = s->value.MemberBegin(); a != s->value.MemberEnd(); ++a) {
      std::string name = a->name.GetString();
      std::string attWhere = slotWhere + "." + name;
      object(a->value, attWhere);
      // An attachment without a type is a region.
      std::string type = string(a->value, "type", "region", attWhere);
      if (type != "region") {
        _skipped.insert("skipping " + quoted(type) + " attachments");
        continue;
      }
      // Looked up by its key in the skin, not by its path, so two names can show the same picture.
      // The index is the size before the push below. If a name occurs again for the slot, the
      // later attachment takes over the entry.
      _data->skin[static_cast<size_t>(slot)][name] = static_cast<int>(_data->attachments.size());
      _data->attachments.push_back(readRegion(name, a->value, attWhere));
    }
  }
}

// Works out the four corners once, in the bone's space, so posing has only to transform them by
// the bone.
RegionAttachment Reader::readRegion(const std::string& name, const Value& v,
                                    const std::string& where) {
  RegionAttachment att;
  att.name = name;
  // The path names the atlas region and falls back to the attachment's own name.
  att.path = string(v, "path", name, where);
  const AtlasRegion* region = _atlas ? _atlas->findRegion(att.path) : nullptr;
  if (!region) fail(where, "region " + quoted(att.path) + " is not in the atlas");
  const AtlasPage& page = _atlas->pages()[static_cast<size_t>(region->page)];
  // Checked before asking for texture coordinates, which depend on the page size. loadFiles()
  // fills in sizes the atlas leaves out, so this fails when that picture could not be loaded.
  if (page.width <= 0 || page.height <= 0)
    fail(where, "atlas page " + quoted(page.file) + " has no size");
  att.page = region->page;
  att.uvs = _atlas->uvs(*region);
  att.color = color(v, "color", where);
  float x = number(v, "x", 0, where) * _scale;
  float y = number(v, "y", 0, where) * _scale;
  float rotation = number(v, "rotation", 0, where);
  float sx = number(v, "scaleX", 1, where);
  float sy = number(v, "scaleY", 1, where);
  // The default is the picture's size before its empty border was trimmed, in pixels. Either way
  // the load scale applies.
  float width = number(v, "width", static_cast<float>(region->originalWidth), where) * _scale;
  float height = number(v, "height", static_cast<float>(region->originalHeight), where) * _scale;
  // The packed picture inside the original rectangle, centred on (x, y).
  float perPixelX = width / static_cast<float>(region->originalWidth) * sx;
  float perPixelY = height / static_cast<float>(region->originalHeight) * sy;
  // The packed picture may be smaller than the original, so its edges are placed by the trimmed
  // offset. Take an original width of 100, load scale 0.5 and sx 1: width is 50 and perPixelX 0.5.
  // With offsetX 10 and a packed width of 80, left is -25 + 5 = -20 and right is -20 + 40 = 20.
  float left = -width / 2 * sx + region->offsetX * perPixelX;
  // offsetY is added upwards from the bottom edge, so it counts from the bottom of the original
  // picture.
  float bottom = -height / 2 * sy + region->offsetY * perPixelY;
  float right = left + static_cast<float>(region->width) * perPixelX;
  float top = bottom + static_cast<float>(region->height) * perPixelY;
  // Degrees to radians. The corners turn about the centre of the original rectangle and are moved
  // to (x, y) afterwards: at 90 degrees (-20, -10) becomes (10, -20), and then x and y are added.
  float r = rotation * 3.14159265358979323846f / 180.0f;
  float cs = std::cos(r), sn = std::sin(r);
  // The order must stay that of RegionAttachment::corners, since texture coordinates are matched
  // to it by position when drawing.
  const float local[8] = {left, bottom, right, bottom, right, top, left, top};
  for (int k = 0; k < 4; ++k) {
    float px = local[2 * k], py = local[2 * k + 1];
    att.corners[2 * k] = cs * px - sn * py + x;
    att.corners[2 * k + 1] = sn * px + cs * py + y;
  }
  return att;
}

// Accepts an absent curve (linear), a word, or a Bezier written in one of two ways: a number with
// c2 to c4 beside it, or an array of numbers.
Curve Reader::readCurve(const Value& key, const std::string& where) {
  Curve curve;
  const Value* c = member(key, "curve");
  if (!c) return curve;
  if (c->IsString()) {
    std::string kind = c->GetString();
    if (kind == "stepped") {
      curve.kind = Curve::Kind::Stepped;
    } else if (kind != "linear") {
      fail(where + ".curve", "unknown curve " + quoted(kind));
    }
    return curve;
  }
  curve.kind = Curve::Kind::Bezier;
  if (c->IsNumber()) {
    curve.cx1 = toFloat(*c, where + ".curve");
    // Omitted control values default to 0, 1 and 1. With "curve": 0.25 and "c3": 0.75 the control
    // points are (0.25, 0) and (0.75, 1).
    curve.cy1 = number(key, "c2", 0, where);
    curve.cx2 = number(key, "c3", 1, where);
    curve.cy2 = number(key, "c4", 1, where);
  } else if (c->IsArray() && c->Size() >= 4 && (*c)[0].IsNumber() && (*c)[1].IsNumber() &&
             (*c)[2].IsNumber() && (*c)[3].IsNumber()) {
    // Only the first four entries are used; a longer array is accepted.
    curve.cx1 = toFloat((*c)[0], where + ".curve");
    curve.cy1 = toFloat((*c)[1], where + ".curve");
    curve.cx2 = toFloat((*c)[2], where + ".curve");
    curve.cy2 = toFloat((*c)[3], where + ".curve");
  } else {
    fail(where + ".curve", "not a curve");
  }
  // Time must run forwards along the curve.
  curve.cx1 = std::clamp(curve.cx1, 0.0f, 1.0f);
  // An x of 1.3 becomes 1. The y values are not clamped, so a curve may overshoot its end value.
  curve.cx2 = std::clamp(curve.cx2, 0.0f, 1.0f);
  return curve;
}

// Checks a key's time and stretches the clip to cover it. An absent time is 0.
float Reader::keyTime(const Value& key, float previous, const std::string& where,
                      AnimationClip& clip) {
  float t = number(key, "time", 0, where);
  // Equal times are allowed: 0, 0.5, 0.5 passes and 0.5, 0.4 fails. Keys therefore end up sorted
  // without a sort.
  if (t < previous) fail(where + ".time", "keys out of order");
  if (t < 0) fail(where + ".time", "negative");
  // Shared by all the timelines of a clip, so the duration is the latest time among bone, colour
  // and attachment keys. Timelines that are skipped do not lengthen it.
  clip.duration = std::max(clip.duration, t);
  return t;
}

void Reader::readAnimation(const std::string& name, const Value& v, const std::string& where) {
  object(v, where);
  AnimationClip clip;
  clip.name = name;
  for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it) {
    std::string kind = it->name.GetString();
    if (kind == "bones") {
      readBoneTimelines(clip, it->value, where + ".bones");
    } else if (kind == "slots") {
      readSlotTimelines(clip, it->value, where + ".slots");
    } else {
      // The line does not name the animation, so the same kind in many animations is reported
      // once.
      _skipped.insert("skipping " + quoted(kind) + " timelines");
    }
  }
  _data->animations.push_back(std::move(clip));
}

void Reader::readBoneTimelines(AnimationClip& clip, const Value& v, const std::string& where) {
  object(v, where);
  for (auto b = v.MemberBegin(); b != v.MemberEnd(); ++b) {
    std::string boneName = b->name.GetString();
    std::string boneWhere = where + "." + boneName;
    int bone = boneIndex(boneName);
    if (bone < 0) fail(boneWhere, "unknown bone " + quoted(boneName));
    object(b->value, boneWhere);
    for (auto t = b->value.MemberBegin(); t != b->value.MemberEnd(); ++t) {
      std::string kind = t->name.GetString();
      BoneTimeline tl;
      tl.bone = bone;
      // `scale` turns file units into loaded ones and `def` is the value of an axis the key leaves
      // out. They stay at 1 and 0 unless the property needs otherwise.
      float scale = 1, def = 0;
      if (kind == "rotate") {
        tl.property = BoneProperty::Rotate;
      } else if (kind == "translate") {
        tl.property = BoneProperty::Translate;
        // Offsets are distances, so they must follow the same scale as the bones' own positions.
        scale = _scale;
      } else if (kind == "scale") {
        tl.property = BoneProperty::Scale;
        // An omitted axis must mean unchanged size; a default of 0 would flatten the bone.
        def = 1;
      } else if (kind == "shear") {
        tl.property = BoneProperty::Shear;
      } else {
        _skipped.insert("skipping " + quoted(kind) + " bone timelines");
        continue;
      }
      std::string tlWhere = boneWhere + "." + kind;
      array(t->value, tlWhere);
      // Starts again for each timeline, because times are ordered within one timeline only.
      float previous = 0;
      for (rapidjson::SizeType i = 0; i < t->value.Size(); ++i) {
        std::string keyWhere = tlWhere + "[" + std::to_string(i) + "]";
        const Value& k = object(t->value[i], keyWhere);
        BoneKey key;
        key.time = previous = keyTime(k, previous, keyWhere, clip);
        if (tl.property == BoneProperty::Rotate) {
          // Only the angle is stored, in x, and y stays 0.
          key.x = number(k, "angle", 0, keyWhere);
        } else {
          key.x = number(k, "x", def, keyWhere) * scale;
          key.y = number(k, "y", def, keyWhere) * scale;
        }
        key.curve = readCurve(k, keyWhere);
        tl.keys.push_back(key);
      }
      // A timeline without keys is dropped, so those kept in the clip have at least a first and a
      // last key.
      if (!tl.keys.empty()) clip.bones.push_back(std::move(tl));
    }
  }
}

void Reader::readSlotTimelines(AnimationClip& clip, const Value& v, const std::string& where) {
  object(v, where);
  for (auto s = v.MemberBegin(); s != v.MemberEnd(); ++s) {
    std::string slotName = s->name.GetString();
    std::string slotWhere = where + "." + slotName;
    int slot = slotIndex(slotName);
    if (slot < 0) fail(slotWhere, "unknown slot " + quoted(slotName));
    object(s->value, slotWhere);
    for (auto t = s->value.MemberBegin(); t != s->value.MemberEnd(); ++t) {
      std::string kind = t->name.GetString();
      std::string tlWhere = slotWhere + "." + kind;
      if (kind != "attachment" && kind != "color") {
        _skipped.insert("skipping " + quoted(kind) + " slot timelines");
        continue;
      }
      array(t->value, tlWhere);
      // Both are made, but `kind` decides which one gets keys. The other stays empty and is
      // dropped after the loop.
      AttachmentTimeline attachments{slot, {}};
      ColorTimeline colors{slot, {}};
      float previous = 0;
      for (rapidjson::SizeType i = 0; i < t->value.Size(); ++i) {
        std::string keyWhere = tlWhere + "[" + std::to_string(i) + "]";
        const Value& k = object(t->value[i], keyWhere);
        float time = previous = keyTime(k, previous, keyWhere, clip);
        if (kind == "color") {
          // A key without a colour means opaque white.
          colors.keys.push_back({time, color(k, "color", keyWhere), readCurve(k, keyWhere)});
          continue;
        }
        // Starts as "show nothing", which is what a key with no name or a null name means.
        AttachmentKey key{time, -1};
        const Value* name = member(k, "name");
        // Null has to be tested first, because string() fails on a value that is not a string.
        if (name && !name->IsNull()) {
          std::string attName = string(k, "name", "", keyWhere);
          // An unknown name keeps the key with -1, so the slot goes empty at that time instead of
          // holding the previous attachment. Dropping the key would leave the old picture up.
          key.attachment = _data->findAttachment(slot, attName);
          if (key.attachment < 0)
            _skipped.insert(keyWhere + ": attachment " + quoted(attName) +
                            " is not in the default skin");
        }
        attachments.keys.push_back(key);
      }
      if (!attachments.keys.empty()) clip.attachments.push_back(std::move(attachments));
      if (!colors.keys.empty()) clip.colors.push_back(std::move(colors));
    }
  }
}

}  // namespace

// Returns null with `error` set if the text does not parse or its content is rejected. With
// `skipped` given, the skipped lines are handed to the caller, which makes the call usable on a
// worker; without it they are logged under `file`.
std::shared_ptr<SkeletonData> SkeletonJson::read(const std::string& text,
                                                 std::shared_ptr<const Atlas> atlas, float scale,
                                                 const std::string& file, std::string& error,
                                                 std::vector<std::string>* skipped) {
  // Measured on the raw text, before any document is built from it.
  if (limits::jsonNesting(text) > limits::kNesting) {
    error = "top level: nested deeper than " + std::to_string(limits::kNesting);
    return nullptr;
  }
  rapidjson::Document doc;
  // Iterative parsing: a deeply nested file cannot exhaust the stack.
  doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
  if (doc.HasParseError()) {
    // The offset is the position in the text where rapidjson stopped.
    error = "offset " + std::to_string(doc.GetErrorOffset()) + ": " +
            rapidjson::GetParseError_En(doc.GetParseError());
    return nullptr;
  }
  // The atlas is moved in, and the finished data shares ownership of it, so it lives as long as
  // the data.
  Reader reader(std::move(atlas), scale);
  std::shared_ptr<SkeletonData> data;
  try {
    data = reader.read(doc);
  } catch (const ParseError& e) {
    error = e.message;
    // What was read so far goes away with the reader, so a caller never gets half a skeleton. The
    // lines skipped up to then are dropped too.
    return nullptr;
  }
  if (skipped) {
    // Replaces whatever the caller's list held, in the sorted order of the set.
    skipped->assign(reader.skipped().begin(), reader.skipped().end());
  } else {
    for (const std::string& line : reader.skipped())
      warn("skeleton %s: %s", file.c_str(), line.c_str());
  }
  return data;
}

}  // namespace engine::skeleton
