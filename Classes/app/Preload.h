#pragma once

// What a scene reads when it is built, so that the scene before it can have it ready: the
// folders whose pictures and skeletons it shows, the fonts of its labels and the sizes it writes
// them in.

#include <string>
#include <vector>

struct SceneFiles {
  struct Folder {
    std::string path;  // "" is the asset root
    bool subfolders = false;
  };
  struct Face {
    std::string font;
    float size = 0;
  };
  std::vector<Folder> folders;
  std::vector<std::string> fonts;
  std::vector<Face> faces;  // their files need not be in `fonts` too
};

// The pictures decoded on the engine's workers, the font files read and the faces made;
// nothing waits for them, and a scene built before they are ready finishes what it lacks.
void preload(const SceneFiles& files);
