/*
 * Turns a node tree into indented JSON and can save the running scene's tree to a file.
 * writeTreeDump() takes the scene from the Director, dumpTree() sets up the writer, and node()
 * then writes one object per node, calling itself for the children. Keys that suit only some kinds
 * of node are added after a dynamic_cast finds that kind. Memory failures pass through dumpTree()
 * as exceptions and are caught in writeTreeDump().
 */
#include "desktop/TreeDump.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "desktop/JsonText.h"
#include "engine/asset/FileUtils.h"
#include "engine/base/CheckedAllocator.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#if __has_include("engine/skeleton/SkeletonAnimation.h")
#include "engine/skeleton/SkeletonAnimation.h"
// Set only when the skeleton header is present, so a build without it still compiles and its dumps
// have no "tracks".
#define HANGUL_DUMP_SKELETONS 1
#endif

namespace desktop {
namespace {

using Writer = rapidjson::PrettyWriter<engine::CheckedStringBuffer, rapidjson::UTF8<>,
                                       rapidjson::UTF8<>, engine::CheckedAllocator>;

void pair(Writer& w, const char* key, float a, float b) {
  w.Key(key);
  w.StartArray();
  jsonNumber(w, a);
  jsonNumber(w, b);
  w.EndArray();
}

void string(Writer& w, const char* key, const std::string& value) {
  w.Key(key);
  jsonString(w, value);
}

// What a picture node shows: a sprite's file or frame; a picture item's normal picture.
std::string imageOf(const engine::Node* node) {
  if (auto* sprite = dynamic_cast<const engine::Sprite*>(node)) return sprite->getResourceName();
  if (auto* item = dynamic_cast<const engine::MenuItemSprite*>(node)) {
    // The normal picture may be some other kind of node; the result is then empty and node()
    // leaves "image" out.
    if (auto* normal = dynamic_cast<const engine::Sprite*>(item->getNormalImage())) {
      return normal->getResourceName();
    }
  }
  return "";
}

// Writes the node before its children, in the order getChildren() gives them. The recursion goes
// as deep as the tree. Requires a non-null node; dumpTree() handles a null root.
void node(Writer& w, const engine::Node* n) {
  w.StartObject();
  w.Key("type");
  w.String(n->getTypeName());
  string(w, "name", n->getName());
  w.Key("tag");
  w.Int(n->getTag());
  w.Key("z");
  w.Int(n->getLocalZOrder());
  pair(w, "pos", n->getPosition().x, n->getPosition().y);
  const engine::Vec2 world = n->convertToWorldSpaceAR(engine::Vec2());
  pair(w, "world", world.x, world.y);
  const engine::Size& size = n->getContentSize();
  // The node's own content rectangle in world space, children not included, written as x, y,
  // width, height. A 100 by 50 node whose transform only shifts it by (20, 30) gives [20, 30, 100,
  // 50].
  const engine::Rect box =
      n->getNodeToWorldTransform().applyToRect(engine::Rect(0, 0, size.width, size.height));
  w.Key("bbox");
  w.StartArray();
  jsonNumber(w, box.origin.x);
  jsonNumber(w, box.origin.y);
  jsonNumber(w, box.size.width);
  jsonNumber(w, box.size.height);
  w.EndArray();
  pair(w, "anchor", n->getAnchorPoint().x, n->getAnchorPoint().y);
  pair(w, "size", size.width, size.height);
  pair(w, "scale", n->getScaleX(), n->getScaleY());
  w.Key("rotation");
  jsonNumber(w, n->getRotation());
  w.Key("visible");
  w.Bool(n->isVisible());
  w.Key("opacity");
  w.Int(n->getOpacity());
  const std::string image = imageOf(n);
  if (!image.empty()) string(w, "image", image);
  // Unlike "image", "text" is written even when empty, so a label without text can be told from a
  // node that is no label.
  if (auto* label = dynamic_cast<const engine::Label*>(n)) string(w, "text", label->getString());
  if (auto* menu = dynamic_cast<const engine::Menu*>(n)) {
    w.Key("enabled");
    w.Bool(menu->isEnabled());
  }
  if (auto* item = dynamic_cast<const engine::MenuItem*>(n)) {
    w.Key("enabled");
    w.Bool(item->isEnabled());
  }
#ifdef HANGUL_DUMP_SKELETONS
  if (auto* skeleton = dynamic_cast<const engine::SkeletonAnimation*>(n)) {
    w.Key("tracks");
    w.StartObject();
    for (const auto& [track, name] : skeleton->getTrackAnimationNames()) {
      // JSON keys must be strings, so the track number becomes text: track 0 playing "walk" gives
      // {"0": "walk"}.
      const std::string key = std::to_string(track);
      w.Key(key.c_str());
      jsonString(w, name);
    }
    w.EndObject();
  }
#endif
  w.Key("children");
  w.StartArray();
  for (const engine::Node* child : n->getChildren()) node(w, child);
  w.EndArray();
  w.EndObject();
}

}  // namespace

std::string dumpTree(const engine::Node* root) {
  engine::CheckedStringBuffer buffer;
  Writer w(buffer);
  w.SetIndent(' ', 1);
  if (root) {
    node(w, root);
  } else {
    // A null root still gives valid JSON: the text is "null" and a newline.
    w.Null();
  }
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

bool writeTreeDump(const std::string& path) {
  std::string text;
  try {
    // With a null running scene the file holds just null and the call still succeeds; a caller
    // that needs a scene must look at the content.
    text = dumpTree(engine::Director::getInstance()->getRunningScene());
  } catch (const std::bad_alloc&) {
    engine::log("dump: no memory to write %s", path.c_str());
    return false;
  }
  if (!engine::FileUtils::writeFileAtomically(path, text)) {
    engine::log("dump: cannot write %s", path.c_str());
    return false;
  }
  return true;
}

}  // namespace desktop
