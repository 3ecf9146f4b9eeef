#pragma once

// What a scene reads when it is built, so that the scene before it can have it ready: the
// folders whose pictures it shows and the fonts of its labels.

#include <string>
#include <vector>

struct SceneFiles {
  struct Folder {
    std::string path;  // "" is the asset root
    bool subfolders = false;
  };
  std::vector<Folder> folders;
  std::vector<std::string> fonts;
};

// The pictures decoded on the engine's worker, the font files read; nothing waits for them,
// and a scene built before they are ready loads what it lacks itself.
void preload(const SceneFiles& files);
