"""The layer check run on small trees, each clean or with one planted fault."""

import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path
from unittest import mock

import check_layers

CHECKER = Path(__file__).with_name("check_layers.py")

# A small tree that keeps every rule: each case below adds or replaces files.
CLEAN_TREE = {
    "res/ViewControls.h": "#pragma once\nenum { IDC_VIEW = 1000 };\n",
    "lightfield/LightField.h": "#pragma once\n#include <vector>\n#include <cstdint>\n",
    "lightfield/LightField.cpp": '#include "lightfield/LightField.h"\n',
    "render/core/Pass.h": '#pragma once\n#include "lightfield/LightField.h"\n#include "res/ViewControls.h"\n',
    "platform/base/Types.h": "#pragma once\n#include <cstdint>\n",
    "platform/thread/Thread.h": '#pragma once\n#include "platform/base/Types.h"\n',
    "platform/window/Wnd.h": '#pragma once\n#include "platform/thread/Thread.h"\n',
    "platform/window/Wnd.cpp": '#include "platform/window/Wnd.h"\n#include "detail/WindowRecord.h"\n',
    "platform/window/detail/WindowRecord.h": '#pragma once\n#include "platform/base/Types.h"\n',
    "platform/Platform.h": '#pragma once\n#include "platform/window/Wnd.h"\n',
    "app/ViewerDlg.cpp": '#include "platform/Platform.h"\n#include "render/core/Pass.h"\n',
    "tests/core/Pass_test.cpp": '#include <gtest/gtest.h>\n#include "render/core/Pass.h"\n',
    "export/Video.h": '#pragma once\n#include "lightfield/LightField.h"\n',
    "export/Video.cpp": '#include "export/Video.h"\nextern "C" {\n#include <libavcodec/avcodec.h>\n}\n',
    "tools/RenderMain.cpp": '#include "export/Video.h"\n#include "render/core/Pass.h"\n',
    "tests/export/Decode.cpp": '#include <libavformat/avformat.h>\n#include "export/Video.h"\n',
}

# (what the case shows, files added to the clean tree, path:line of each offence)
CASES = (
    ("the clean tree", {}, []),
    ("lightfield including the platform base",
     {"lightfield/Rgb8.h": '#pragma once\n#include <cstdint>\n#include "platform/base/Types.h"\n'},
     ["lightfield/Rgb8.h:3"]),
    # An upward include between sub-libraries closes every cycle through the
    # downward ones, and each cycle names one include per edge.
    ("platform base including the window layer",
     {"platform/base/Handles.h": '#pragma once\n#include "platform/window/Wnd.h"\n'},
     ["platform/base/Handles.h:2", "platform/window/Wnd.h:2", "platform/thread/Thread.h:2",
      "platform/window/detail/WindowRecord.h:2"]),
    ("a detail header included from app",
     {"app/AboutDlg.cpp": '#include "platform/Platform.h"\n#include "platform/window/detail/WindowRecord.h"\n'},
     ["app/AboutDlg.cpp:2"]),
    ("a detail header included from tests",
     {"tests/platform/Wnd_test.cpp": '#include "platform/window/Wnd.h"\n'
                                     '#include "platform/window/detail/WindowRecord.h"\n'},
     ["tests/platform/Wnd_test.cpp:2"]),
    ("a Qt header in the render core",
     {"render/core/Pass.cpp": '#include "render/core/Pass.h"\n#include <vector>\n#include <QWidget>\n'},
     ["render/core/Pass.cpp:3"]),
    ("a POSIX header in the platform base",
     {"platform/base/Clock.cpp": "#include <ctime>\n#include <unistd.h>\n"},
     ["platform/base/Clock.cpp:2"]),
    ("POSIX headers in the one light field file allowed them",
     {"lightfield/OpenRegularFile.cpp": "#include <fcntl.h>\n#include <sys/stat.h>\n#include <unistd.h>\n"},
     []),
    ("a POSIX header in another light field file",
     {"lightfield/LightField.cpp": "#include <cstdio>\n#include <fcntl.h>\n"},
     ["lightfield/LightField.cpp:2"]),
    ("FFmpeg in the tools, the render core and the viewer",
     {"tools/Encode.cpp": "#include <libavcodec/avcodec.h>\n",
      "render/core/Scale.cpp": "#include <vector>\n#include <libswscale/swscale.h>\n",
      "app/Video.cpp": '#include "platform/Platform.h"\n#include <libavutil/frame.h>\n'},
     ["tools/Encode.cpp:1", "render/core/Scale.cpp:2", "app/Video.cpp:2"]),
    ("the export library included by the viewer or the core",
     {"app/Export.cpp": '#include "export/Video.h"\n',
      "render/core/Export.h": '#pragma once\n#include "export/Video.h"\n'},
     ["app/Export.cpp:1", "render/core/Export.h:2"]),
    ("the export library including the importer",
     {"import/Import.h": '#pragma once\n#include "lightfield/LightField.h"\n',
      "export/Both.h": '#pragma once\n#include "import/Import.h"\n'},
     ["export/Both.h:2"]),
    ("the SIMD library in the render core", {"render/core/Simd.h": "#pragma once\n#include <hwy/highway.h>\n"}, []),
    ("the SIMD library outside the render core",
     {"lightfield/Simd.h": "#pragma once\n#include <hwy/highway.h>\n"},
     ["lightfield/Simd.h:2"]),
    ("analysis between the light field and the importer",
     {"analysis/Disparity.h": '#pragma once\n#include <hwy/highway.h>\n#include "lightfield/LightField.h"\n',
      "import/Import.cpp": '#include "analysis/Disparity.h"\n',
      "tools/Render.cpp": '#include "analysis/Disparity.h"\n',
      "app/Focus.cpp": '#include "analysis/Disparity.h"\n'},
     []),
    ("analysis including the importer, the core or Qt",
     {"import/Views.h": "#pragma once\n",
      "analysis/Disparity.cpp": '#include "import/Views.h"\n#include "render/core/Pass.h"\n#include <QImage>\n'},
     ["analysis/Disparity.cpp:1", "analysis/Disparity.cpp:2", "analysis/Disparity.cpp:3"]),
    ("the light field and the core including analysis",
     {"analysis/Disparity.h": "#pragma once\n",
      "lightfield/Focus.h": '#pragma once\n#include "analysis/Disparity.h"\n',
      "render/core/Focus.h": '#pragma once\n#include "analysis/Disparity.h"\n'},
     ["lightfield/Focus.h:2", "render/core/Focus.h:2"]),
    ("a cycle between base and thread",
     {"platform/base/Types.h": '#pragma once\n#include <cstdint>\n#include "platform/thread/Thread.h"\n'},
     ["platform/base/Types.h:3", "platform/thread/Thread.h:2"]),
    ("includes inside comments",
     {"lightfield/Notes.h": '#pragma once\n// #include "platform/base/Types.h"\n'
                            '/*\n#include <QWidget>\n*/\n'},
     []),
    ("spaces inside a directive",
     {"lightfield/Spaced.h": '#pragma once\n  #  include "platform/base/Types.h"\n'},
     ["lightfield/Spaced.h:2"]),
    ("a relative include of a sibling",
     {"lightfield/LightFieldHeader.h": '#pragma once\n#include "LightField.h"\n'},
     []),
    ("a relative include of a sibling in a forbidden layer",
     {"res/Resources.h": '#pragma once\n#include "../platform/window/Wnd.h"\n'},
     ["res/Resources.h:2"]),
    ("a file in an unknown top-level folder",
     {"gui/Widget.cpp": '#include "platform/Platform.h"\n'},
     ["gui/Widget.cpp:1"]),
    ("a quoted include of a missing platform file",
     {"app/AboutDlg.cpp": '#include "platform/Platform.h"\n#include "platform/window/Gone.h"\n'},
     ["app/AboutDlg.cpp:2"]),
    ("a quoted include of a generated file",
     {"app/Version.cpp": '#include "mirelo_version.h"\n'},
     []),
    ("a build folder, left out",
     {"build/gen/Bad.cpp": '#include "platform/window/detail/WindowRecord.h"\n',
      "out/CMakeCache.txt": "",
      "out/gen/Bad.cpp": '#include "platform/window/detail/WindowRecord.h"\n'},
     []),
)

LOCATION = re.compile(r"^(\S+?:\d+): ", re.MULTILINE)


def run_checker(*args):
    env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
    return subprocess.run([sys.executable, str(CHECKER), *args],
                          capture_output=True, text=True, env=env, timeout=60)


def write_tree(root, files):
    for path, text in files.items():
        target = Path(root, path)
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(text)


class CheckLayersTest(unittest.TestCase):
    def check(self, files):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {**CLEAN_TREE, **files})
            return run_checker(root)

    def test_cases(self):
        for what, files, offences in CASES:
            with self.subTest(what):
                result = self.check(files)
                shown = f"{what}:\n{result.stdout}{result.stderr}"
                self.assertEqual(result.returncode, 1 if offences else 0, shown)
                self.assertEqual(set(LOCATION.findall(result.stdout)), set(offences), shown)
                if not offences:
                    self.assertEqual(len(result.stdout.splitlines()), 1, "a clean run prints one line: " + shown)

    def test_cycle_is_named_with_both_edges(self):
        result = self.check({"platform/base/Types.h": '#pragma once\n#include "platform/thread/Thread.h"\n'})
        out = result.stdout
        self.assertIn("platform.base -> platform.thread -> platform.base", out)
        self.assertRegex(out, r"(?m)^platform/base/Types\.h:2: platform\.base -> platform\.thread: ")
        self.assertRegex(out, r"(?m)^platform/thread/Thread\.h:2: platform\.thread -> platform\.base: ")

    def test_usage_errors(self):
        with tempfile.TemporaryDirectory() as root:
            for args in ([str(Path(root, "missing"))], [root, root]):
                with self.subTest(args=args):
                    self.assertEqual(run_checker(*args).returncode, 2)


class LayerTableTest(unittest.TestCase):
    # (path, its layer): the most specific prefix wins, and a prefix without
    # a trailing slash names one file only.
    MEMBERSHIP = (
        ("platform/base/Types.h", "platform.base"),
        ("platform/Platform.h", "platform"),
        ("res/ViewControls.h", "ids"),
        ("res/ViewControls.hpp", "res"),
        ("render/core/Pass.h", "core"),
        ("render/Pass.h", None),
        ("Top.h", None),
    )

    def test_most_specific_prefix_wins_in_any_order(self):
        for table in (check_layers.TABLE, tuple(reversed(check_layers.TABLE))):
            with mock.patch.object(check_layers, "TABLE", table):
                for path, name in self.MEMBERSHIP:
                    with self.subTest(path=path, first=table[0].prefix):
                        layer = check_layers.layer_of(path)
                        self.assertEqual(layer and layer.name, name)

    def test_table_names_only_layers_it_has(self):
        self.assertEqual(check_layers.table_mistakes(), [])
        typo = check_layers.Layer("import/", "import", ("lightfeild",))
        with mock.patch.object(check_layers, "TABLE", check_layers.TABLE + (typo,)):
            mistakes = "\n".join(check_layers.table_mistakes())
        self.assertIn("lightfeild", mistakes)
        self.assertIn("import/ appears twice", mistakes)


if __name__ == "__main__":
    unittest.main()
