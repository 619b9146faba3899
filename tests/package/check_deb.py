"""Builds the Debian package from a built build folder (nothing is compiled again) and checks it:
the files it installs, its dependencies, its desktop entry and its icon.
Usage: check_deb.py BUILD_DIR CPACK"""

import glob
import os
import subprocess
import sys
import tempfile

EXPECTED_FILES = [
    "./usr/bin/mirkhallow",
    "./usr/lib/mirkhallow/mirkhallow",
    "./usr/lib/mirkhallow/levels -> ../../share/mirkhallow/levels",
    "./usr/share/mirkhallow/logo.png",
    "./usr/share/mirkhallow/sounds/footstep.ogg",
    "./usr/share/mirkhallow/sounds/yuletide_graves/sleigh_bell.ogg",
    "./usr/share/mirkhallow/levels/escape_from_mirkhallow/1.json",
    "./usr/share/mirkhallow/levels/yuletide_graves/3.json",
    "./usr/share/mirkhallow/files/instructions.txt",
    "./usr/share/applications/mirkhallow.desktop",
    "./usr/share/icons/hicolor/256x256/apps/mirkhallow.png",
    "./usr/share/man/man6/mirkhallow.6",
    "./usr/share/doc/mirkhallow/pack-format.md",
]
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

    tree = os.path.join(out, "tree")
    run("dpkg-deb", "-x", deb, tree)
    validate = subprocess.run(["desktop-file-validate", os.path.join(tree, "usr/share/applications/mirkhallow.desktop")],
                              capture_output=True, text=True)
    if validate.returncode != 0 or validate.stdout.strip():
        fail("desktop entry: %s%s" % (validate.stdout, validate.stderr))
    icon = run("file", "-b", os.path.join(tree, "usr/share/icons/hicolor/256x256/apps/mirkhallow.png"))
    if "PNG image data, 256 x 256" not in icon:
        fail("icon: " + icon)


if __name__ == "__main__":
    main()
