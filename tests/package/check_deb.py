"""Builds the Debian package from a built build folder and checks it: the files it installs where
Debian puts a game's, its dependencies, lintian's verdict, its desktop entry, software-centre entry
and icons.
Usage: check_deb.py BUILD_DIR CPACK"""

import glob
import os
import re
import subprocess
import sys
import tempfile

APP_ID = "org.mirkhallow.mirkhallow"
ICON_SIZES = [48, 64, 128, 256]
EXPECTED_FILES = [
    "./usr/games/mirkhallow",
    "./usr/lib/games/mirkhallow/mirkhallow",
    "./usr/lib/games/mirkhallow/levels -> ../../../share/games/mirkhallow/levels",
    "./usr/share/games/mirkhallow/logo.png",
    "./usr/share/games/mirkhallow/sounds/footstep.ogg",
    "./usr/share/games/mirkhallow/sounds/yuletide_graves/sleigh_bell.ogg",
    "./usr/share/games/mirkhallow/levels/escape_from_mirkhallow/1.json",
    "./usr/share/games/mirkhallow/levels/yuletide_graves/3.json",
    "./usr/share/games/mirkhallow/files/instructions.txt",
    "./usr/share/applications/mirkhallow.desktop",
    "./usr/share/metainfo/%s.metainfo.xml" % APP_ID,
    "./usr/share/man/man6/mirkhallow.6.gz",
    "./usr/share/doc/mirkhallow/copyright",
    "./usr/share/doc/mirkhallow/changelog.gz",
    "./usr/share/doc/mirkhallow/pack-format.md",
] + ["./usr/share/icons/hicolor/%dx%d/apps/mirkhallow.png" % (n, n) for n in ICON_SIZES]
# Worked out from the executable, then the speech server with a voice, and the message font.
EXPECTED_DEPENDS = ["libsdl2-2.0-0", "libsdl2-mixer-2.0-0", "libsdl2-ttf-2.0-0", "libsdl2-image-2.0-0",
                    "libspeechd2", "libespeak-ng1", "libvorbis", "libc6", "speech-dispatcher",
                    "speech-dispatcher-espeak-ng", "espeak-ng-data", "fonts-dejavu-core"]


def run(*args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kwargs).stdout


def fail(message):
    print(message)
    sys.exit(1)


def main():
    build_dir, cpack = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="mirk-deb-") as out:
        check_package(build_dir, cpack, out)
    print("1 passed, 0 failed")


def check_package(build_dir, cpack, out):
    run(cpack, "-G", "DEB", "-B", out, cwd=build_dir)
    debs = glob.glob(os.path.join(out, "mirkhallow_*.deb"))
    if len(debs) != 1:
        fail("expected one mirkhallow_*.deb, found %r" % os.listdir(out))
    deb = debs[0]

    # "drwxr-xr-x root/root 0 2026-12-15 16:00 ./usr/bin/" -> "./usr/bin/"
    listed = [line.split(None, 5)[5] for line in run("dpkg-deb", "-c", deb).splitlines()]
    missing = [f for f in EXPECTED_FILES if f not in listed]
    if missing:
        fail("not in the package: %r\nlisted: %r" % (missing, listed))
    strays = [f for f in listed if ".stamp" in f or ".gitkeep" in f or "mirk_tests" in f or "mirk-" in f]
    if strays:
        fail("build files in the package: %r" % strays)

    depends = run("dpkg-deb", "-f", deb, "Depends")
    absent = [d for d in EXPECTED_DEPENDS if d not in depends]
    if absent:
        fail("Depends lacks %r: %s" % (absent, depends))

    check_lintian(deb)
    tree = os.path.join(out, "tree")
    run("dpkg-deb", "-x", deb, tree)
    check_desktop_entries(tree)
    check_icons(tree)


def check_lintian(deb):
    """No error and no warning; an override the repository keeps, with its reason, is allowed."""
    report = subprocess.run(["lintian", "--no-tag-display-limit", deb], capture_output=True, text=True)
    complaints = [line for line in report.stdout.splitlines() if re.match(r"[EW]: ", line)]
    if complaints or report.returncode not in (0, 1) or "E: " in report.stderr:
        fail("lintian:\n%s%s" % (report.stdout, report.stderr))


def check_desktop_entries(tree):
    """The desktop entry, the software-centre entry alone, and the two with the icons they name as
    the installed tree holds them."""
    checks = [
        ["desktop-file-validate", os.path.join(tree, "usr/share/applications/mirkhallow.desktop")],
        ["appstreamcli", "validate", "--no-net", "--strict", "--pedantic",
         os.path.join(tree, "usr/share/metainfo/%s.metainfo.xml" % APP_ID)],
        ["appstreamcli", "validate-tree", "--no-net", "--strict", tree],
    ]
    for check in checks:
        result = subprocess.run(check, capture_output=True, text=True)
        quiet = check[0] != "desktop-file-validate" or not result.stdout.strip()
        if result.returncode != 0 or not quiet:
            fail("%s: %s%s" % (" ".join(check[:2]), result.stdout, result.stderr))


def check_icons(tree):
    for n in ICON_SIZES:
        icon = run("file", "-b", os.path.join(tree, "usr/share/icons/hicolor/%dx%d/apps/mirkhallow.png" % (n, n)))
        if "PNG image data, %d x %d" % (n, n) not in icon:
            fail("%d x %d icon: %s" % (n, n, icon))


if __name__ == "__main__":
    main()
