#pragma once

// Caps on what the readers of outside data take: far above anything the game ships (its
// largest text file is 64 KB, its deepest JSON 7 levels, its largest skeleton 13 bones), so
// that only a damaged or hostile file meets them. Such a file is refused with a log line that
// names it, instead of costing the memory, the time or the stack of the whole app.

#include <cstddef>
#include <string>

namespace engine::limits {

constexpr std::size_t kTextFileBytes = 8u << 20;  // a JSON, plist, atlas or XML text
constexpr int kNesting = 64;                      // arrays and objects, or XML elements
constexpr std::size_t kSkeletonBones = 65536;
constexpr std::size_t kSkeletonSlots = 65536;
constexpr std::size_t kSkeletonAnimations = 4096;
constexpr std::size_t kAtlasPages = 64;  // each one a texture
constexpr std::size_t kAtlasRegions = 65536;
constexpr std::size_t kSheetFrames = 65536;  // frames of one sprite sheet

// The deepest nesting of arrays and objects in a JSON text (brackets inside strings do not
// count). Linear, no parse: a check before one.
int jsonNesting(const std::string& text);

// "<what>: <count>, more than the limit of <max>" when over, else empty.
std::string overLimit(const char* what, std::size_t count, std::size_t max);

}  // namespace engine::limits
