#!/usr/bin/env python3
"""Keeps the include graph of the C++ sources layered.

Usage: check_layers.py [ROOT]

Scans every *.h and *.cpp under ROOT (default: the repository this script
lives in), leaving out .git, other hidden folders and build folders, and
reports each offence as "path:line: what is wrong":

- an include of a repository file that goes against the layer table below;
- a header of a detail/ folder included from outside the folder that holds it;
- a header outside the C++ standard library in a standard-library-only layer;
- a header of FFmpeg's libraries outside export/ (and the tests);
- a cycle between the platform's sub-libraries;
- a file that belongs to no layer, or a quoted include of a missing file in
  one of the layers' folders.

Prints a one-line summary and exits 0 when all is well, exits 1 with the
offences otherwise, and 2 on a usage error.
"""

import argparse
import fnmatch
import posixpath
import sys
from dataclasses import dataclass
from pathlib import Path

from cxx_includes import includes
from graph_cycles import simple_cycles
from std_headers import STANDARD_HEADERS

# Each file belongs to the layer of the longest prefix that matches its path;
# a prefix ending in "/" is a folder, any other names one file. "may include"
# lists layer names; "platform.*" stands for every platform sub-library and
# "*" for every layer. Public headers only, everywhere: see detail_owner().
LAYERS = (
    # prefix               layer              may include
    ("res/ViewControls.h", "ids",             ""),
    ("lightfield/",        "lightfield",      "lightfield"),
    ("render/core/",       "core",            "core lightfield ids"),
    ("analysis/",          "analysis",        "analysis lightfield"),
    ("platform/base/",     "platform.base",   "platform.base ids"),
    ("platform/thread/",   "platform.thread", "platform.thread platform.base ids"),
    ("platform/window/",   "platform.window", "platform.window platform.thread platform.base ids"),
    ("platform/gl/",       "platform.gl",     "platform.gl platform.window platform.thread platform.base ids"),
    ("platform/memory/",   "platform.memory", "platform.memory"),
    ("platform/",          "platform",        "platform platform.* ids"),
    ("res/",               "res",             "res ids platform.base"),
    ("render/view/",       "render.view",     "render.view core lightfield ids platform platform.*"),
    ("import/",            "import",          "import analysis lightfield"),
    ("export/",            "export",          "export lightfield"),
    ("app/",               "app",             "app render.view core analysis lightfield ids res import platform platform.*"),
    ("tools/",             "tools",           "tools lightfield core analysis ids import export platform.memory"),
    ("tests/",             "tests",           "*"),
    ("bench/",             "bench",           "*"),
)

# Layers whose files may use no library but the C++ standard one, with the
# angle-bracket folders each may use besides.
STANDARD_LIBRARY_ONLY = {
    "ids": (),
    "lightfield": (),
    "core": ("hwy/",),  # the SIMD library meant for the renderer's passes
    "analysis": ("hwy/",),  # and for the disparity map's cost volume
    "platform.base": (),
}

# Files of those layers that may use system headers besides, and which.
SYSTEM_HEADER_FILES = {
    # Opens a file without waiting on a FIFO and checks its type on the
    # descriptor: POSIX open and fstat, nothing of the standard library does it.
    "lightfield/OpenRegularFile.cpp": ("fcntl.h", "sys/stat.h", "unistd.h"),
    # Writing a file in pieces at their offsets from several threads, and
    # starting their writeback: pwrite and sync_file_range.
    "lightfield/SafeFileWriter.cpp": ("fcntl.h", "unistd.h"),
    # Removing temporary files from a signal handler, and their names' bound.
    "lightfield/TemporaryFiles.cpp": ("pthread.h", "signal.h", "unistd.h"),
}

# FFmpeg's headers, which only the export library (and the tests that read
# its files back) may include: the rest of the program never sees FFmpeg.
FFMPEG_HEADER_FOLDERS = ("libavcodec/", "libavdevice/", "libavfilter/", "libavformat/", "libavutil/",
                         "libpostproc/", "libswresample/", "libswscale/")
FFMPEG_LAYERS = ("export", "tests")

# The graph of these layers must stay free of cycles, whatever the table says.
SUBLIBRARY_PREFIX = "platform."

SOURCE_SUFFIXES = (".h", ".cpp")

DEFAULT_ROOT = Path(__file__).resolve().parents[2]


@dataclass(frozen=True)
class Layer:
    prefix: str
    name: str
    may_include: tuple

    def allows(self, other):
        return any(fnmatch.fnmatchcase(other.name, pattern) for pattern in self.may_include)

    def covers(self, path):
        return path.startswith(self.prefix) if self.prefix.endswith("/") else path == self.prefix


TABLE = tuple(Layer(prefix, name, tuple(allowed.split())) for prefix, name, allowed in LAYERS)
LAYER_FOLDERS = {layer.prefix.split("/")[0] for layer in TABLE}


@dataclass(frozen=True)
class Offence:
    path: str
    line: int
    what: str

    def __str__(self):
        return f"{self.path}:{self.line}: {self.what}"


def table_mistakes():
    """What is wrong with the table itself, so a typo cannot quietly forbid or allow."""
    names = [layer.name for layer in TABLE]
    mistakes = [f"prefix {layer.prefix} appears twice" for i, layer in enumerate(TABLE)
                if layer.prefix in (other.prefix for other in TABLE[:i])]
    for layer in TABLE:
        for pattern in layer.may_include:
            if not fnmatch.filter(names, pattern):
                mistakes.append(f"{layer.name} may include {pattern}, which names no layer")
    mistakes += [f"{name} is standard-library-only but is no layer"
                 for name in STANDARD_LIBRARY_ONLY if name not in names]
    return mistakes


def layer_of(path):
    """The layer of the longest prefix covering path, or None."""
    matches = [layer for layer in TABLE if layer.covers(path)]
    return max(matches, key=lambda layer: len(layer.prefix), default=None)


def is_skipped_folder(folder, depth):
    """Version control, editor state and build trees hold no sources of ours."""
    name = folder.name
    return (name.startswith(".")
            or (depth == 0 and name.startswith("build"))
            or name.startswith("cmake-build")
            or (folder / "CMakeCache.txt").is_file())


def source_files(root):
    """The C++ files under root, as sorted paths relative to it."""
    found = []

    def walk(folder, depth):
        for entry in sorted(folder.iterdir()):
            if entry.is_dir() and not entry.is_symlink():
                if not is_skipped_folder(entry, depth):
                    walk(entry, depth + 1)
            elif entry.is_file() and entry.suffix in SOURCE_SUFFIXES:
                found.append(entry.relative_to(root).as_posix())

    walk(root, 0)
    return found


def is_repo_file(root, path):
    parts = path.split("/")
    folder = root
    for depth, part in enumerate(parts[:-1]):
        folder = folder / part
        if is_skipped_folder(folder, depth):
            return False
    return (root / path).is_file()


def resolve(root, including, include):
    """The repository file an include names, or None (a system or generated header).

    A quoted name is looked for beside the including file, then from the root;
    an angled one from the root only.
    """
    if include.name.startswith("/"):
        return None
    bases = ("",) if include.angled else (posixpath.dirname(including), "")
    for base in bases:
        candidate = posixpath.normpath(posixpath.join(base, include.name))
        if candidate != ".." and not candidate.startswith("../") and is_repo_file(root, candidate):
            return candidate
    return None


def detail_owner(path):
    """The folder whose private headers a detail/ folder holds, or None."""
    parts = path.split("/")
    if "detail" not in parts[:-1]:
        return None
    return "/".join(parts[:parts.index("detail")]) + "/"


def is_sublibrary(layer):
    return layer is not None and layer.name.startswith(SUBLIBRARY_PREFIX)


def is_standard_header(name, layer):
    return name in STANDARD_HEADERS or name.startswith(STANDARD_LIBRARY_ONLY[layer.name])


def check_include(root, path, layer, include, edges):
    """The offences of one include; records an edge between sub-libraries in edges."""
    target = resolve(root, path, include)
    if target is None:
        if not include.angled and include.name.split("/")[0] in LAYER_FOLDERS:
            return [f"{include.spelled()} names no file"]
        if (include.angled and include.name.startswith(FFMPEG_HEADER_FOLDERS)
                and (layer is None or layer.name not in FFMPEG_LAYERS)):
            return [f"{include.spelled()} is FFmpeg's, which only export/ uses"]
        if (include.angled and layer is not None and layer.name in STANDARD_LIBRARY_ONLY
                and not is_standard_header(include.name, layer)
                and include.name not in SYSTEM_HEADER_FILES.get(path, ())):
            return [f"{include.spelled()} is not a C++ standard header,"
                    f" and {layer.name} uses the standard library only"]
        return []

    wrong = []
    target_layer = layer_of(target)
    if target_layer is None:
        # A C++ file of no layer is reported once, as itself; other files only here.
        if not target.endswith(SOURCE_SUFFIXES):
            wrong.append(f"{include.spelled()} belongs to no layer")
    elif layer is not None and not layer.allows(target_layer):
        wrong.append(f"{layer.name} may not include {target_layer.name}: {include.spelled()}")
    owner = detail_owner(target)
    if owner and not path.startswith(owner):
        wrong.append(f"{include.spelled()} is internal to {owner}")
    if is_sublibrary(layer) and is_sublibrary(target_layer) and layer != target_layer:
        edges.setdefault((layer.name, target_layer.name), (path, include))
    return wrong


def check_tree(root):
    """All the offences under root, and how many files were read."""
    offences, edges = [], {}
    files = source_files(root)
    for path in files:
        layer = layer_of(path)
        if layer is None:
            offences.append(Offence(path, 1, "belongs to no layer; add its folder to the layer table"))
        text = (root / path).read_text(encoding="utf-8", errors="replace")
        for include in includes(text):
            for what in check_include(root, path, layer, include, edges):
                offences.append(Offence(path, include.line, what))
    return offences, cycle_reports(edges), len(files)


def cycle_reports(edges):
    """Each cycle between sub-libraries, then one include that makes each of its edges."""
    graph = {}
    for source, target in edges:
        graph.setdefault(source, set()).add(target)
    reports = []
    for cycle in simple_cycles(graph):
        ring = cycle + cycle[:1]
        lines = ["cycle between the platform's sub-libraries: " + " -> ".join(ring)]
        for source, target in zip(ring, ring[1:]):
            path, include = edges[(source, target)]
            lines.append(str(Offence(path, include.line, f"{source} -> {target}: includes {include.spelled()}")))
        reports.append("\n".join(lines))
    return reports


def main(argv):
    parser = argparse.ArgumentParser(description="Check that the C++ include graph follows the layer table.")
    parser.add_argument("root", nargs="?", metavar="ROOT", type=Path, default=DEFAULT_ROOT,
                        help="the repository to check (default: %(default)s)")
    args = parser.parse_args(argv)
    if not args.root.is_dir():
        parser.error(f"{args.root} is not a folder")

    mistakes = table_mistakes()
    if mistakes:
        print("\n".join(f"layer table: {m}" for m in mistakes), file=sys.stderr)
        return 2

    offences, cycles, file_count = check_tree(args.root.resolve())
    for offence in offences:
        print(offence)
    for report in cycles:
        print(report)
    if offences or cycles:
        print(f"layers broken: {len(offences)} offences and {len(cycles)} cycles in {file_count} C++ files")
        return 1
    print(f"layers respected in {file_count} C++ files")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
