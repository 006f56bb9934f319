#!/usr/bin/env python3
"""The installed program as a desktop, a user on a terminal and a packager
see it: cmake --install into a temporary prefix, then the files checked with
the desktop's own tools, and cpack's Debian package read back with dpkg-deb.

Usage: install_test.py --build BUILD --source SOURCE --version VERSION [unittest args]
(for example a test class name, to run only its tests)
"""

import argparse
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

BUILD = {}  # build, source, version: from the command line

PROGRAMS = ("mirelo", "mirelo-render", "mirelo-sample", "mirelo-pack")
APP_ID = "org.mirelo.Mirelo"
LIGHT_FIELD_TYPE = "application/x-mirelo-lightfield"
ICON_SIZES = (16, 32, 48, 256)
WATCHDOG = 120  # seconds any one command may take before the test fails


def run(command, env=None, cwd=None, input=None):
    """Runs command (no shell) with a watchdog; returns the finished process."""
    try:
        return subprocess.run(command, env=env, cwd=cwd, input=input, capture_output=True, text=True,
                              timeout=WATCHDOG)
    except subprocess.TimeoutExpired:
        raise AssertionError(f"{' '.join(map(str, command))} did not finish in {WATCHDOG} s") from None


def checked(command, env=None, cwd=None):
    """Runs command and fails the test, with its output, unless it succeeds."""
    done = run(command, env=env, cwd=cwd)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, command))} exited with {done.returncode}:\n"
                             f"{done.stdout}{done.stderr}")
    return done


def without_display():
    """The environment with no display of any kind, and no desktop session."""
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
                 "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID",
                 "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG", "DBUS_SESSION_BUS_ADDRESS"):
        env.pop(name, None)
    return env


def rgba(image):
    """An image's pixels as ImageMagick reads them: 8-bit RGBA, top row first."""
    try:
        done = subprocess.run(["convert", image, "-depth", "8", "rgba:-"], capture_output=True, timeout=WATCHDOG)
    except subprocess.TimeoutExpired:
        raise AssertionError(f"convert {image} did not finish in {WATCHDOG} s") from None
    if done.returncode != 0:
        raise AssertionError(f"convert cannot read {image}: {done.stderr.decode(errors='replace')}")
    return done.stdout


def options_in(text):
    """The option names a text mentions: -o, --size and the like."""
    return set(re.findall(r"(?<![\w-])(--?[a-z][a-z0-9-]*)", text))


def manual_page(prefix, program):
    """The source of a program's installed manual page, which is compressed."""
    return gzip.decompress((Path(prefix) / f"share/man/man1/{program}.1.gz").read_bytes()).decode()


def roff_text(page):
    """A manual page's source with its escapes for hyphens and fonts taken out."""
    return re.sub(r"\\f[BIRP]", "", page).replace("\\-", "-")


class InstalledTree(unittest.TestCase):
    """cmake --install into a fresh prefix, shared by the tests of the class."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(tempfile.mkdtemp(prefix="mirelo-install-"))
        cls.prefix = cls.scratch / "prefix"
        checked(["cmake", "--install", BUILD["build"], "--prefix", cls.prefix])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_files_are_where_the_desktop_looks(self):
        expected = [f"bin/{p}" for p in PROGRAMS]
        expected += [f"share/man/man1/{p}.1.gz" for p in PROGRAMS]
        expected += ["share/doc/mirelo/copyright", "share/doc/mirelo/changelog.gz"]
        expected += [f"share/applications/{APP_ID}.desktop", f"share/mime/packages/{APP_ID}.xml"]
        expected += [f"share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png" for n in ICON_SIZES]
        for path in expected:
            with self.subTest(path=path):
                self.assertTrue((self.prefix / path).is_file(), f"{path} is not installed under {self.prefix}")
        for program in PROGRAMS:
            self.assertTrue(os.access(self.prefix / "bin" / program, os.X_OK), f"bin/{program} is not executable")

    def test_desktop_entry_validates_and_opens_light_fields(self):
        entry = self.prefix / f"share/applications/{APP_ID}.desktop"
        done = run(["desktop-file-validate", entry])
        self.assertEqual((done.returncode, done.stdout + done.stderr), (0, ""), "desktop-file-validate complains")
        fields = dict(line.split("=", 1) for line in entry.read_text().splitlines() if "=" in line)
        self.assertEqual(fields.get("Exec"), "mirelo %f")
        self.assertEqual(fields.get("Icon"), APP_ID, "the icon's name is not the installed icon's")
        self.assertIn("Graphics;Viewer;", fields.get("Categories", ""))
        # The entry must name the type that the file type package declares.
        package = (self.prefix / f"share/mime/packages/{APP_ID}.xml").read_text()
        self.assertIn(f'type="{LIGHT_FIELD_TYPE}"', package)
        self.assertEqual(fields.get("MimeType"), LIGHT_FIELD_TYPE + ";")

    def test_mime_database_knows_light_fields_by_name(self):
        share = self.prefix / "share"
        checked(["update-mime-database", share / "mime"])
        files = self.scratch / "files"
        files.mkdir(exist_ok=True)
        # The header of an empty 1 x 1 x 1 x 1 grid: nothing in it says what it is.
        header = (1).to_bytes(4, "little") * 4 + bytes(24)
        cases = (
            # (file name, the data folders searched, the type expected or None for any other)
            ("scene.lf", f"{share}:/usr/share", LIGHT_FIELD_TYPE),
            ("SCENE.LF", f"{share}:/usr/share", LIGHT_FIELD_TYPE),  # globs match in any letter case
            ("scene.lf", f"{share}", LIGHT_FIELD_TYPE),
            ("scene.lf.bak", f"{share}:/usr/share", None),
            ("scene.lfx", f"{share}:/usr/share", None),
            ("scene.lf", "/usr/share", None),  # without the installed database the name means nothing
        )
        home = self.scratch / "data-home"  # empty: the user's own database plays no part
        home.mkdir(exist_ok=True)
        for name, dirs, expected in cases:
            with self.subTest(name=name, XDG_DATA_DIRS=dirs):
                (files / name).write_bytes(header)
                env = without_display()
                env.update(XDG_DATA_DIRS=dirs, XDG_DATA_HOME=str(home))
                found = checked(["xdg-mime", "query", "filetype", files / name], env=env).stdout.strip()
                if expected:
                    self.assertEqual(found, expected)
                else:
                    self.assertNotEqual(found, LIGHT_FIELD_TYPE)
                    self.assertTrue(found, "xdg-mime gave no type at all")

    def test_programs_answer_help_and_version_without_a_display(self):
        version = BUILD["version"]
        cases = (
            # (program, arguments, exit status, what stdout is, or holds when it ends with "...")
            ("mirelo", ["--version"], 0, f"mirelo {version}\n"),
            ("mirelo", ["scene.lf", "--version"], 0, f"mirelo {version}\n"),
            ("mirelo", ["--help"], 0, "Usage: mirelo ..."),
            ("mirelo", ["--version", "--help"], 0, "Usage: mirelo ..."),
            ("mirelo-render", ["--version"], 0, f"mirelo-render {version}\n"),
            ("mirelo-sample", ["--version"], 0, f"mirelo-sample {version}\n"),
            ("mirelo-pack", ["--version"], 0, f"mirelo-pack {version}\n"),
            ("mirelo-pack", ["--help"], 0, "Usage: mirelo-pack ..."),
            # Other options stay ignored: the viewer goes on and finds no display.
            ("mirelo", ["-version"], 1, ""),
            ("mirelo", ["--versions"], 1, ""),
            ("mirelo", [], 1, ""),
        )
        for program, args, status, out in cases:
            with self.subTest(command=" ".join([program, *args])):
                done = run([self.prefix / "bin" / program, *args], env=without_display(), cwd=self.scratch)
                self.assertEqual(done.returncode, status, done.stderr)
                if out.endswith("..."):
                    self.assertIn(out[:-3], done.stdout)
                else:
                    self.assertEqual(done.stdout, out)
                if status == 1:
                    self.assertIn("no display", done.stderr)

    def test_manual_pages_render_without_warnings(self):
        for program in PROGRAMS:
            with self.subTest(page=f"{program}(1)"):
                page = manual_page(self.prefix, program)
                done = run(["groff", "-man", "-Tutf8", "-ww", "-z"], input=page)
                self.assertEqual((done.returncode, done.stderr), (0, ""))
                self.assertIn(f"Mirelo {BUILD['version']}", page, "the page's footer has no version")

    def test_manual_pages_list_the_options_of_help(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                usage = checked([self.prefix / "bin" / program, "--help"], env=without_display()).stdout
                page = roff_text(manual_page(self.prefix, program))
                self.assertEqual(options_in(page), options_in(usage),
                                 f"{program}(1) and {program} --help name different options")

    def test_icons_are_the_programs_icon_at_each_size(self):
        # The generator still makes the icon the program carries.
        committed = Path(BUILD["source"]) / "res/mainframe.ico"
        ico = self.scratch / "mainframe.ico"
        checked([sys.executable, Path(BUILD["source"]) / "res/make_icon.py", ico])
        self.assertEqual(ico.read_bytes(), committed.read_bytes(),
                         "make_icon.py no longer makes res/mainframe.ico")
        icon_images = {32: f"{committed}[0]", 16: f"{committed}[1]"}
        for size in ICON_SIZES:
            with self.subTest(size=size):
                png = self.prefix / f"share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png"
                self.assertEqual(checked(["identify", "-format", "%m %w %h", png]).stdout, f"PNG {size} {size}")
                raw = rgba(png)
                self.assertEqual(len(raw), size * size * 4)
                corner, centre = raw[3], raw[(size // 2 * size + size // 2) * 4 + 3]
                self.assertEqual((corner, centre), (0, 255), "the corner is not clear or the middle not opaque")
                # At the icon file's own sizes the picture is the same, pixel for pixel.
                if size in icon_images:
                    self.assertTrue(raw == rgba(icon_images[size]),
                                    f"the {size} x {size} PNG differs from the icon file's image")


# The lintian tags the package may carry, each with the reason it is let be.
# Any other error, warning or note fails the test.
ACCEPTED_LINTIAN_TAGS = {
    # cpack strips the programs with plain strip, which keeps the few bytes
    # of compiler version notes that Debian's own dh_strip removes as well.
    "binary-has-unneeded-section": "cpack's strip keeps the .comment section",
}
# What a build with less than the full hardening lacks by its own choice.
UNHARDENED_LINTIAN_TAGS = {
    # Debug, sanitizer and fuzz builds go without _FORTIFY_SOURCE.
    "partial": {"hardening-no-fortify-functions"},
    # A build configured with MIRELO_HARDENING=OFF, as for comparisons.
    "none": {"hardening-no-fortify-functions", "hardening-no-relro", "hardening-no-bindnow", "hardening-no-pie"},
}


class DebianPackage(unittest.TestCase):
    """cpack -G DEB into a temporary folder, read back with dpkg-deb and
    checked with lintian, as Debian checks the packages it takes."""

    @classmethod
    def setUpClass(cls):
        cls.out = Path(tempfile.mkdtemp(prefix="mirelo-deb-"))
        try:
            checked(["cpack", "-G", "DEB", "--config", Path(BUILD["build"]) / "CPackConfig.cmake", "-B", cls.out])
            cls.debs = sorted(cls.out.glob("mirelo_*.deb"))
            cls.tree = cls.out / "tree"
            if len(cls.debs) == 1:
                checked(["dpkg-deb", "-x", cls.debs[0], cls.tree])
        except BaseException:
            shutil.rmtree(cls.out, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out, ignore_errors=True)

    def setUp(self):
        self.assertEqual(len(self.debs), 1, f"cpack made {[d.name for d in self.out.iterdir()]}")
        self.deb = self.debs[0]

    def test_package_names_its_libraries_and_holds_the_tree(self):
        info = checked(["dpkg-deb", "-I", self.deb]).stdout
        fields = dict(re.findall(r"^ (\w[\w-]*): (.*)$", info, re.MULTILINE))
        self.assertEqual(fields.get("Package"), "mirelo")
        self.assertEqual(fields.get("Version"), BUILD["version"])
        self.assertTrue(fields.get("Maintainer"), info)
        self.assertTrue(fields.get("Description"), info)
        # dpkg-shlibdeps names the packages of the libraries the programs link.
        depends = fields.get("Depends", "")
        for library in ("libqt6core6", "libqt6gui6", "libqt6widgets6", "libc6"):
            self.assertIn(library, depends, f"Depends: {depends}")
        contents = checked(["dpkg-deb", "-c", self.deb]).stdout
        for path in ("./usr/bin/mirelo", "./usr/bin/mirelo-pack", f"./usr/share/applications/{APP_ID}.desktop",
                     f"./usr/share/mime/packages/{APP_ID}.xml", "./usr/share/man/man1/mirelo.1.gz",
                     f"./usr/share/icons/hicolor/256x256/apps/{APP_ID}.png",
                     "./usr/share/doc/mirelo/copyright", "./usr/share/doc/mirelo/changelog.gz"):
            with self.subTest(path=path):
                self.assertRegex(contents, rf"\s{re.escape(path)}\n")

    def test_lintian_finds_nothing_but_the_accepted_tags(self):
        accepted = set(ACCEPTED_LINTIAN_TAGS) | UNHARDENED_LINTIAN_TAGS.get(BUILD["hardening"], set())
        done = run(["lintian", "--display-info", "--tag-display-limit", "0", self.deb])
        # E: errors, W: warnings, I: notes; each line "X: package[ type]: tag [details]".
        tags = re.findall(r"^([EWI]): mirelo(?: \w+)?: (\S+)(.*)$", done.stdout, re.MULTILINE)
        self.assertNotEqual(done.returncode, 2, f"lintian itself failed:\n{done.stderr}")
        unexpected = [f"{level}: {tag}{rest}" for level, tag, rest in tags if tag not in accepted]
        self.assertEqual(unexpected, [], f"lintian (exit status {done.returncode}):\n{done.stdout}{done.stderr}")

    def test_changelog_and_copyright_are_current(self):
        doc = self.tree / "usr/share/doc/mirelo"
        # The newest entry is this version's, or the package tells of another.
        changelog = gzip.decompress((doc / "changelog.gz").read_bytes()).decode()
        self.assertRegex(changelog.splitlines()[0], rf"^mirelo \({re.escape(BUILD['version'])}\) ")
        # The package's licence is the source tree's, word for word.
        copyright = (doc / "copyright").read_text()
        licence = (Path(BUILD["source"]) / "LICENSE").read_text()
        grant = licence[licence.index("Permission is hereby granted"):]
        paragraph = copyright[copyright.rindex("\nLicense: Expat\n") + len("\nLicense: Expat\n"):]
        self.assertEqual(" ".join(grant.split()), " ".join(paragraph.replace("\n .\n", "\n\n").split()))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the build folder to install from")
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--version", required=True, help="the version the programs must give")
    parser.add_argument("--hardening", choices=("full", "partial", "none"), default="full",
                        help="the hardening the build has: MIRELO_HARDENING_LEVEL")
    args, rest = parser.parse_known_args()
    BUILD.update(build=args.build, source=args.source, version=args.version, hardening=args.hardening)
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
