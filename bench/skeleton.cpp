// Update and draw of 50 skeletons of 10 bones each, every slot on one atlas
// page. per_skeleton: time per skeleton per frame; draws: what the nodes hand
// the renderer per frame; batches: draw calls left once consecutive draws of
// one texture and blend are merged, as the GL renderer does.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/asset/FileUtils.h"
#include "engine/asset/Texture.h"
#include "engine/asset/TextureCache.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/render/DrawList.h"
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/SkeletonJson.h"

namespace {

constexpr int kSkeletons = 50;
constexpr int kBones = 10;
constexpr float kFrame = 1.0f / 60;

// A chain of ten bones, one 16 x 16 picture on each, every bone turning on a
// bezier curve.
std::string benchJson() {
  std::string bones = R"({"name": "b0"})", slots, skin, timelines;
  for (int i = 0; i < kBones; ++i) {
    std::string b = "b" + std::to_string(i);
    if (i > 0)
      bones += R"(, {"name": ")" + b + R"(", "parent": "b)" + std::to_string(i - 1) +
               R"(", "x": 12, "rotation": 5})";
    slots += std::string(i ? ", " : "") + R"({"name": ")" + b + R"(", "bone": ")" + b +
             R"(", "attachment": "part"})";
    skin += std::string(i ? ", " : "") + '"' + b +
            R"(": {"part": {"path": "part", "width": 16, "height": 16}})";
    timelines += std::string(i ? ", " : "") + '"' + b +
                 R"(": {"rotate": [{"time": 0, "curve": 0.25, "c3": 0.75},
                     {"time": 1, "angle": 20, "curve": 0.25, "c3": 0.75}, {"time": 2}],
                     "scale": [{"time": 0}, {"time": 1, "x": 1.1, "y": 0.9}, {"time": 2}]})";
  }
  return R"({"bones": [)" + bones + R"(], "slots": [)" + slots +
         R"(], "skins": [{"name": "default", "attachments": {)" + skin +
         R"(}}], "animations": {"1": {"bones": {)" + timelines + "}}}}";
}

const char* kAtlas =
    "\nbench.png\nsize: 32,32\nfilter: Linear,Linear\npart\n  "
    "xy: 0, 0\n  size: 16, 16\n";

// Writes the files into a temporary asset root and the page texture into the
// cache.
struct Assets {
  std::string dir;
  Assets() {
    char pattern[] = "/tmp/bench_skeleton_XXXXXX";
    dir = mkdtemp(pattern);
    write("bench.json", benchJson());
    write("bench.atlas", kAtlas);
    engine::FileUtils::getInstance().setSearchRoot(dir);
    engine::Image image{32, 32, std::vector<uint8_t>(32 * 32 * 4, 255)};
    engine::TextureCache::getInstance().add("bench.png",
                                            engine::Texture::create(image, "bench.png"));
  }
  ~Assets() {
    std::remove((dir + "/bench.json").c_str());
    std::remove((dir + "/bench.atlas").c_str());
    std::remove(dir.c_str());
  }
  void write(const std::string& name, const std::string& text) const {
    FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
};

void setCounters(benchmark::State& state, const engine::DrawList* frame) {
  state.counters["per_skeleton"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kSkeletons,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (frame) {
    state.counters["quads"] = static_cast<double>(frame->quads());
    state.counters["batches"] = static_cast<double>(frame->drawCalls());
  }
}

// The pose alone: tracks advanced and applied, world transforms worked out.
void BM_SkeletonPose(benchmark::State& state) {
  std::string error;
  auto atlas = engine::skeleton::Atlas::parse(kAtlas, error);
  auto data = engine::skeleton::SkeletonJson::read(benchJson(), atlas, 1, "bench.json", error);
  if (!data) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<std::unique_ptr<engine::skeleton::Skeleton>> skeletons;
  std::vector<std::unique_ptr<engine::skeleton::AnimationState>> states;
  for (int i = 0; i < kSkeletons; ++i) {
    skeletons.push_back(std::make_unique<engine::skeleton::Skeleton>(data));
    states.push_back(std::make_unique<engine::skeleton::AnimationState>(data));
    states.back()->setAnimation(0, "1", true);
    states.back()->update(0.013f * i);  // out of step with each other
  }
  for (auto _ : state) {
    for (int i = 0; i < kSkeletons; ++i) {
      states[i]->update(kFrame);
      states[i]->apply(*skeletons[i]);
      skeletons[i]->updateWorldTransform();
      states[i]->fireCompletions();
    }
    benchmark::DoNotOptimize(skeletons.back()->bones().back().worldX);
  }
  setCounters(state, nullptr);
}
BENCHMARK(BM_SkeletonPose);

// Reading a skeleton of many bones, each the child of the one before: linear in the bones.
void BM_SkeletonReadManyBones(benchmark::State& state) {
  const auto bones = static_cast<size_t>(state.range(0));
  std::string text = R"({"bones":[{"name":"b0"})";
  for (size_t i = 1; i < bones; ++i) {
    text +=
        R"(,{"name":"b)" + std::to_string(i) + R"(","parent":"b)" + std::to_string(i - 1) + R"("})";
  }
  text += "]}";
  for (auto _ : state) {
    std::string error;
    auto data = engine::skeleton::SkeletonJson::read(text, nullptr, 1, "bones.json", error);
    if (!data) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(data->bones.back().parent);
  }
}
BENCHMARK(BM_SkeletonReadManyBones)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The nodes: update and draw, as one frame does them.
void BM_SkeletonNodes(benchmark::State& state) {
  Assets assets;
  std::vector<engine::RefPtr<engine::SkeletonAnimation>> nodes;
  for (int i = 0; i < kSkeletons; ++i) {
    nodes.emplace_back(engine::SkeletonAnimation::createWithJsonFile("bench.json", "bench.atlas"));
    nodes.back()->setAnimation(0, "1", true);
    nodes.back()->setPosition(20.0f * i, 300);
    nodes.back()->update(0.013f * i);
  }
  engine::AutoreleasePool::getInstance().drain();
  engine::DrawList frame;
  const engine::AffineTransform identity;
  for (auto _ : state) {
    frame.begin(engine::Size(1024, 614));
    for (auto& node : nodes) {
      node->update(kFrame);
      node->draw(frame, identity * node->getNodeToParentTransform());
    }
    frame.end();
    engine::AutoreleasePool::getInstance().drain();
  }
  setCounters(state, &frame);
}
BENCHMARK(BM_SkeletonNodes);

}  // namespace
