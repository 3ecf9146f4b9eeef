#pragma once

// The running scene as JSON, for scripted runs and their checks.

#include <string>

namespace engine {
class Node;
}

namespace desktop {

// The node and its subtree: type, name, tag, z, pos, world, bbox, anchor, size, scale,
// rotation, visible, opacity, and image, text, enabled, tracks where they apply, children.
std::string dumpTree(const engine::Node* root);

// Writes the running scene's dump to `path`; false and a log line naming the path on failure.
bool writeTreeDump(const std::string& path);

}  // namespace desktop
