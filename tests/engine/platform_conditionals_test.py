#!/usr/bin/env python3
"""Backends are chosen one way only: by the setup libraries (engine/setup, which CMake builds
for the platform at hand) and inside the platform loops (engine/platform). No other source
asks the preprocessor which platform it is built for."""

import os
import re
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# Where a platform may be named; everything else of ours is checked.
ALLOWED = ("engine/platform/", "engine/setup/")
CHECKED = ("engine", "host", "Classes", "desktop", "web", "server", "tools", "bench")

# A conditional naming a platform, or asking whether a platform's backend was built.
CONDITIONAL = re.compile(
    r"^[ \t]*#[ \t]*(?:if|ifdef|ifndef|elif)\b.*?"
    r"(__EMSCRIPTEN__|__ANDROID__|_WIN32|__APPLE__|__linux__|__unix__|HANGUL_WINDOW"
    r"|__has_include\([\"<]engine/[a-z]+/(?:sdl|web|jni|android)\b)",
    re.M,
)


def faults(root):
    out = []
    for top in CHECKED:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".hpp", ".cc")):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                if rel.startswith(ALLOWED):
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for match in CONDITIONAL.finditer(text):
                    line = text.count("\n", 0, match.start()) + 1
                    out.append(f"{rel}:{line} asks for {match.group(1)}")
    return out


class PlatformConditionals(unittest.TestCase):
    def test_only_the_platform_and_setup_folders_name_a_platform(self):
        self.assertEqual(faults(ROOT), [])

    def test_a_conditional_elsewhere_is_reported(self):
        files = {
            "engine/asset/Choice.cpp": "#include <x>\n#ifdef __EMSCRIPTEN__\n#endif\n",
            "engine/xml/Xml.cpp": "  #  if defined(__ANDROID__) || 1\n",
            "desktop/main.cpp": '#if __has_include("engine/platform/sdl/WindowLoop.h")\n',
            "engine/setup/Parts.cpp": "#ifdef __EMSCRIPTEN__\n",
            "engine/platform/web/WebLoop.cpp": "#ifdef __EMSCRIPTEN__\n",
            "Classes/app/Fine.cpp": "// #ifdef __EMSCRIPTEN__ in a comment\n#if HANGUL_DEBUG\n",
        }
        with tempfile.TemporaryDirectory() as root:
            for name, text in files.items():
                path = os.path.join(root, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            self.assertEqual(
                faults(root),
                [
                    "engine/asset/Choice.cpp:2 asks for __EMSCRIPTEN__",
                    "engine/xml/Xml.cpp:1 asks for __ANDROID__",
                    "desktop/main.cpp:1 asks for __has_include(\"engine/platform/sdl",
                ],
            )


if __name__ == "__main__":
    unittest.main(verbosity=2)
