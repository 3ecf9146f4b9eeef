/*
 * Loads a skeleton with its atlas textures, plays animations on it and draws it as quads. Two
 * routes lead to the same shared data. preloadSkeletons() starts parses on workers and keeps their
 * futures in one map, and loadFiles() takes a matching result from that map or parses on the
 * calling thread, then loads the textures. From then on a node works by a dirty flag: changes to
 * tracks or time set it, and pose() clears it by applying the tracks and refreshing world
 * transforms. Both update() and the readers of the pose go through pose().
 */
#include "engine/skeleton/SkeletonAnimation.h"

#include <cstdio>
#include <exception>
#include <future>
#include <map>
#include <set>

#include "engine/asset/FileUtils.h"
#include "engine/asset/Texture.h"
#include "engine/asset/TextureCache.h"
#include "engine/base/Ahead.h"
#include "engine/base/Log.h"
#include "engine/render/DrawList.h"
#include "engine/skeleton/SkeletonJson.h"

namespace engine {

// What one pair of files gives: the data and the textures of its atlas pages (null where a
// page did not load: its attachments are not drawn).
struct SkeletonAnimation::Files {
  std::shared_ptr<const skeleton::SkeletonData> data;
  std::vector<RefPtr<Texture>> pages;
};

namespace {

// Keeps the slash so a page's file name can be appended directly: "A/dodam.atlas" gives "A/", and
// a name with no slash gives an empty string.
std::string folderOf(const std::string& file) {
  size_t slash = file.find_last_of('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

BlendMode rendererBlend(skeleton::BlendMode blend) {
  // The renderer knows normal and additive; multiply and screen draw as normal.
  return blend == skeleton::BlendMode::Additive ? BlendMode::Additive : BlendMode::Normal;
}

}  // namespace

namespace {

// A pair of files parsed on a worker; no data when that failed there (the node reads them
// again and logs why).
struct Parsed {
  // Kept beside the data because loadFiles() still needs the page names and count to load the
  // textures, which the worker does not do.
  std::shared_ptr<skeleton::Atlas> atlas;
  std::shared_ptr<skeleton::SkeletonData> data;
  std::vector<std::string> skipped;  // logged when taken, as a plain read logs them
};

// By the key loadFiles() caches under.
std::map<std::string, std::shared_future<Parsed>>& parsedAhead() {
  // The map has no lock. The parse() jobs never touch it and hand their results back through the
  // futures, so its users must stay on one thread.
  static std::map<std::string, std::shared_future<Parsed>> pending;
  return pending;
}

// Two spellings that resolve to the same full paths share a key. The scale is part of it because
// lengths are multiplied by it at load time. Scale 1 is written as "1" here for preloads and nodes
// alike, which is what lets a node find its preload.
std::string cacheKey(const std::string& jsonFile, const std::string& atlasFile, float scale) {
  FileUtils& files = FileUtils::getInstance();
  char scaleText[32];
  std::snprintf(scaleText, sizeof scaleText, "%g", static_cast<double>(scale));
  return files.fullPath(jsonFile) + '\n' + files.fullPath(atlasFile) + '\n' + scaleText;
}

// Any thread: reads quietly, pure parsing.
Parsed parse(const std::string& jsonFile, const std::string& atlasFile) {
  Parsed parsed;
  try {
    FileUtils& files = FileUtils::getInstance();
    std::string atlasText, jsonText, why;
    // The reason in `why` is dropped here; a result without data is the whole failure signal.
    if (!files.readText(atlasFile, atlasText, &why) || !files.readText(jsonFile, jsonText, &why)) {
      return parsed;
    }
    parsed.atlas = skeleton::Atlas::parse(atlasText, why);
    if (!parsed.atlas) return parsed;
    // A page without a size takes its picture's, known only once the main thread loads it.
    for (const skeleton::AtlasPage& page : parsed.atlas->pages()) {
      if (page.width <= 0) return {};
    }
    // Passing `skipped` makes read() hand its lines back instead of logging them from the worker.
    parsed.data =
        skeleton::SkeletonJson::read(jsonText, parsed.atlas, 1, jsonFile, why, &parsed.skipped);
  } catch (const std::exception&) {
    // An empty result sends loadFiles() back to reading the pair itself, so the failure is met
    // again where it can be reported.
    return {};
  }
  return parsed;
}

}  // namespace

void SkeletonAnimation::preloadSkeletons(const std::vector<std::string>& listing) {
  const std::set<std::string> present(listing.begin(), listing.end());
  for (const std::string& name : listing) {
    const size_t dot = name.rfind('.');
    // The comparison runs from the last dot to the end, so "a.json" passes while "a.json.bak" and
    // a name without a dot do not.
    if (dot == std::string::npos || name.compare(dot, std::string::npos, ".json") != 0) continue;
    const std::string atlas = name.substr(0, dot) + ".atlas";
    if (!present.count(atlas)) continue;
    const std::string key = cacheKey(name, atlas, 1);
    // Must come before the emplace below: runAhead() is evaluated as an argument, so a duplicate
    // key would start a second parse even though the map kept the first.
    if (parsedAhead().count(key)) continue;
    // The names are captured by copy because the job can outlive both this loop and the caller's
    // listing. Sharing the future lets it be waited on and still be read later.
    parsedAhead().emplace(key, runAhead([name, atlas] { return parse(name, atlas); }).share());
  }
}

void SkeletonAnimation::cancelPreloads() {
  parsedAhead().clear();
}

// Waiting leaves the entries in the map, so preloadsPending() stays the same until nodes take
// them.
void SkeletonAnimation::waitForPreloads() {
  for (auto& parsed : parsedAhead()) parsed.second.wait();
}

// Counts finished and unfinished parses alike.
size_t SkeletonAnimation::preloadsPending() {
  return parsedAhead().size();
}

size_t SkeletonAnimation::preloadsUnderWay() {
  return stillRunning(parsedAhead());
}

// Order matters here: page sizes must be known before the JSON is read, because region coordinates
// are worked out from them. On failure it returns null with `error` and `failed` set and caches
// nothing, so a later call tries again.
std::shared_ptr<const SkeletonAnimation::Files> SkeletonAnimation::loadFiles(
    const std::string& jsonFile, const std::string& atlasFile, float scale, std::string& error,
    std::string& failed) {
  // Shared while some node uses them; read again after the last one is gone.
  static std::map<std::string, std::weak_ptr<const Files>> cache;
  FileUtils& files = FileUtils::getInstance();
  const std::string key = cacheKey(jsonFile, atlasFile, scale);
  // For a new key cache[key] creates an empty weak pointer, whose lock() is null, so a first load
  // and an expired one take the same path.
  if (auto found = cache[key].lock()) return found;

  // The atlas is checked first, so it is the file named when both are missing.
  for (const std::string* name : {&atlasFile, &jsonFile}) {
    if (!files.exists(*name)) {
      error = *name + ": missing file";
      failed = *name;
      return nullptr;
    }
  }
  // Parsed ahead: taken, waiting while the worker is on it.
  Parsed ahead;
  // get() blocks until the worker is done. The result is copied out before its entry is erased,
  // and it serves one load only: once the last user is gone, the next load reads the files.
  if (auto it = parsedAhead().find(key); it != parsedAhead().end()) {
    ahead = it->second.get();
    parsedAhead().erase(it);
  }
  std::string why;
  // The choice rests on the data, not on the atlas: a worker that failed in the JSON leaves an
  // atlas without data, and then both files are read afresh. Data and atlas must come from the
  // same parse, since attachments refer to pages by index.
  std::shared_ptr<skeleton::Atlas> atlas =
      ahead.data ? ahead.atlas : skeleton::Atlas::parse(files.readText(atlasFile), why);
  if (!atlas) {
    error = atlasFile + ": " + why;
    failed = atlasFile;
    return nullptr;
  }
  auto loaded = std::make_shared<Files>();
  loaded->pages.resize(atlas->pages().size());
  const std::string folder = folderOf(atlasFile);
  // Loads a page at most once if it succeeds, so a page needed early for its size is not requested
  // again by the last loop. A page that failed is still null and gets another try there.
  auto loadPage = [&](size_t i) {
    if (!loaded->pages[i])
      loaded->pages[i] = TextureCache::getInstance().load(folder + atlas->pages()[i].file);
    return loaded->pages[i].get();
  };
  // Texture coordinates need every page's size: a page the atlas gives none takes its picture's.
  for (size_t i = 0; i < atlas->pages().size(); ++i) {
    // Data parsed ahead has a width for each page, so for it this loop does nothing.
    if (atlas->pages()[i].width > 0) continue;
    if (Texture* texture = loadPage(i))
      atlas->setPageSize(i, texture->pixelsWide(), texture->pixelsHigh());
  }
  if (ahead.data) {
    for (const std::string& line : ahead.skipped)
      warn("skeleton %s: %s", jsonFile.c_str(), line.c_str());
    loaded->data = ahead.data;
  } else {
    loaded->data =
        skeleton::SkeletonJson::read(files.readText(jsonFile), atlas, scale, jsonFile, why);
  }
  if (!loaded->data) {
    error = jsonFile + ": " + why;
    failed = jsonFile;
    return nullptr;
  }
  // Loads the pages that already had a size. A failure here leaves a null entry and does not fail
  // the load.
  for (size_t i = 0; i < atlas->pages().size(); ++i) loadPage(i);
  cache[key] = loaded;
  return loaded;
}

SkeletonAnimation::SkeletonAnimation() = default;
SkeletonAnimation::~SkeletonAnimation() = default;

SkeletonAnimation* SkeletonAnimation::createWithJsonFile(const std::string& jsonFile,
                                                         const std::string& atlasFile,
                                                         float scale) {
  return createRef<SkeletonAnimation>(
      [&](SkeletonAnimation& node) { return node.initWithFiles(jsonFile, atlasFile, scale); });
}

bool SkeletonAnimation::initWithFiles(const std::string& jsonFile, const std::string& atlasFile,
                                      float scale) {
  if (!init()) return false;
  std::string error, failed;
  _files = loadFiles(jsonFile, atlasFile, scale, error, failed);
  if (!_files) {
    if (FileUtils::getInstance().firstFailure(failed)) warn("skeleton %s", error.c_str());
    return true;  // an empty node: the scene still builds
  }
  _skeleton = std::make_unique<skeleton::Skeleton>(_files->data);
  _state = std::make_unique<skeleton::AnimationState>(_files->data, jsonFile);
  // Capturing `this` works because the node owns the state that holds this callback. _listener is
  // looked up at each completion, so it can be set or replaced at any time after loading.
  _state->setCompletionListener([this](TrackEntry& entry) {
    if (_listener) {
      CompleteListener listener = _listener;  // it may replace itself
      listener(&entry);
    }
  });
  scheduleUpdate();
  return true;
}

SkeletonAnimation::TrackEntry* SkeletonAnimation::setAnimation(int track, const std::string& name,
                                                               bool loop) {
  if (!_state) return nullptr;
  // Without the mark, a box asked for before the next update() would still show the old pose.
  markPoseDirty();
  return _state->setAnimation(track, name, loop).get();
}

SkeletonAnimation::TrackEntry* SkeletonAnimation::addAnimation(int track, const std::string& name,
                                                               bool loop, float delay) {
  if (!_state) return nullptr;
  markPoseDirty();
  return _state->addAnimation(track, name, loop, delay).get();
}

SkeletonAnimation::TrackEntry* SkeletonAnimation::getCurrent(int track) const {
  return _state ? _state->getCurrent(track).get() : nullptr;
}

void SkeletonAnimation::clearTracks() {
  // The pose is not marked dirty, since dropping tracks moves no bone by itself.
  if (_state) _state->clearTracks();
}

void SkeletonAnimation::clearTrack(int track) {
  if (_state) _state->clearTrack(track);
}

void SkeletonAnimation::setToSetupPose() {
  if (!_skeleton) return;
  _skeleton->setToSetupPose();
  // The next pose() recomputes world transforms and applies the tracks again on top, so an
  // animation still playing overrides the setup values it has keys for.
  markPoseDirty();
}

void SkeletonAnimation::setBonesToSetupPose() {
  if (!_skeleton) return;
  _skeleton->setBonesToSetupPose();
  markPoseDirty();
}

void SkeletonAnimation::setSlotsToSetupPose() {
  if (!_skeleton) return;
  _skeleton->setSlotsToSetupPose();
  markPoseDirty();
}

void SkeletonAnimation::setCompleteListener(CompleteListener listener) {
  _listener = std::move(listener);
}

void SkeletonAnimation::setTimeScale(float scale) {
  if (_state) _state->setTimeScale(scale);
}

float SkeletonAnimation::getTimeScale() const {
  return _state ? _state->getTimeScale() : 1;
}

std::map<int, std::string> SkeletonAnimation::getTrackAnimationNames() const {
  return _state ? _state->getTrackAnimations() : std::map<int, std::string>();
}

// Const so that the bounds getters can call it, hence the mutable flag. _skeleton and _state are
// created together, so testing one covers both. Tracks are applied first because world transforms
// are derived from the local values they write.
void SkeletonAnimation::pose() const {
  if (!_poseDirty || !_skeleton) return;
  _poseDirty = false;
  _state->apply(*_skeleton);
  _skeleton->updateWorldTransform();
}

Rect SkeletonAnimation::getSkeletonBounds() const {
  if (!_skeleton) return {};
  pose();
  return _skeleton->bounds();
}

Rect SkeletonAnimation::getBoundingBox() const {
  return getNodeToParentTransform().applyToRect(getSkeletonBounds());
}

void SkeletonAnimation::update(float dt) {
  if (!_state) return;
  // A completion listener may remove this node; it lives on until the frame ends.
  retain();
  autorelease();
  _state->update(dt);
  markPoseDirty();
  pose();
  // Comes last so a listener sees the pose of this frame. If it starts another animation the pose
  // is dirty again, and draw() applies it before anything is shown.
  _state->fireCompletions();
}

void SkeletonAnimation::draw(DrawList& list, const AffineTransform& transform) {
  if (!_skeleton) return;
  // Catches changes made since the last update(), for example on a paused node.
  pose();
  const skeleton::SkeletonData& data = _skeleton->data();
  const float opacity = getDisplayedOpacity() / 255.0f;
  const Color3B& tint = getDisplayedColor();
  // Corners run bottom-left, bottom-right, top-right, top-left; the list puts consecutive
  // quads of one page and blend into one batch.
  static constexpr uint16_t kCornerIndices[6] = {0, 1, 2, 2, 3, 0};
  float corners[8];
  for (size_t s = 0; s < data.slots.size(); ++s) {
    // The skeleton's slots run parallel to data.slots, so one index serves both, and their order
    // is the draw order.
    const skeleton::Slot& slot = _skeleton->slots()[s];
    if (slot.attachment < 0) continue;
    const skeleton::RegionAttachment& att = data.attachments[static_cast<size_t>(slot.attachment)];
    const Texture* texture = _files->pages[static_cast<size_t>(att.page)].get();
    // Node, slot and attachment opacity multiply: 0.5 * 0.5 * 1 gives 0.25. At zero or below the
    // quad is left out.
    const float alpha = opacity * slot.color.a * att.color.a;
    if (!texture || alpha <= 0) continue;
    // The colour channels are multiplied by alpha as well: white at alpha 0.25 becomes 0.25 in all
    // four channels.
    const Color4B color =
        vertexColor(Color4F(tint.r / 255.0f * slot.color.r * att.color.r * alpha,
                            tint.g / 255.0f * slot.color.g * att.color.g * alpha,
                            tint.b / 255.0f * slot.color.b * att.color.b * alpha, alpha));
    _skeleton->slotCorners(s, corners);
    Vertex quad[4];
    for (int k = 0; k < 4; ++k) {
      // Corner k must pair with texture coordinate k, so both arrays have to keep the same corner
      // order. The node's transform is applied here, on top of the skeleton's own pose.
      quad[k] = {transform.apply({corners[2 * k], corners[2 * k + 1]}),
                 color,
                 {att.uvs.u[k], att.uvs.v[k]}};
    }
    list.addTriangles(texture, quad, 4, kCornerIndices, 6, rendererBlend(data.slots[s].blend));
  }
}

}  // namespace engine
