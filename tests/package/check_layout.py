"""The launcher and the executable's levels/ link made for the folders a packager may choose: in
each layout, staged under DESTDIR as a package build does, the launcher started from another folder
runs the executable in the data folder with a pack folder made absolute, and levels/ beside the
executable reaches the data's levels/.
Usage: check_layout.py CMAKE DIST_SOURCE_DIR"""

import os
import subprocess
import sys
import tempfile

# (launcher folder, executable folder, data folder); relative ones are under the prefix.
LAYOUTS = [
    ("games", "lib/games/mirkhallow", "share/games/mirkhallow"),
    ("bin", "lib/mirkhallow", "share/mirkhallow"),
    ("bin", "libexec/mirkhallow", "/srv/mirkhallow-data"),
    ("/opt/launchers/deep", "lib/mirkhallow", "mirkhallow"),
]
PREFIX = "/usr"
# Stands in for the game: says where it was started and with what.
FAKE_GAME = "#!/bin/sh\npwd -P\nfor a in \"$@\"; do echo \"$a\"; done\n"


def staged(destdir, folder):
    return destdir + (folder if os.path.isabs(folder) else os.path.join(PREFIX, folder))


def check_layout(cmake, dist, layout, destdir):
    games, lib, data = layout
    exe_dir, data_dir = staged(destdir, lib), staged(destdir, data)
    os.makedirs(exe_dir)
    os.makedirs(os.path.join(data_dir, "levels", "a_pack"))
    game = os.path.join(exe_dir, "mirkhallow")
    with open(game, "w") as f:
        f.write(FAKE_GAME)
    os.chmod(game, 0o755)

    subprocess.run([cmake, "-DCMAKE_INSTALL_PREFIX=" + PREFIX,
                    "-DMIRK_LAUNCHER_TEMPLATE=" + os.path.join(dist, "mirkhallow.in"),
                    "-DMIRK_LAUNCHER_MADE=" + os.path.join(destdir, "made", "mirkhallow"),
                    "-DMIRK_INSTALL_GAMESDIR=" + games, "-DMIRK_INSTALL_GAMELIBDIR=" + lib,
                    "-DMIRK_INSTALL_GAMEDATADIR=" + data, "-P", os.path.join(dist, "install_launcher.cmake")],
                   env={**os.environ, "DESTDIR": destdir}, check=True, capture_output=True)

    elsewhere = os.path.join(destdir, "elsewhere")
    os.makedirs(elsewhere)
    launcher = os.path.join(staged(destdir, games), "mirkhallow")
    result = subprocess.run([launcher, "--check-pack", "my_pack"], cwd=elsewhere, capture_output=True, text=True)
    expected = [os.path.realpath(data_dir), "--check-pack", os.path.join(elsewhere, "my_pack")]
    problems = []
    if result.returncode != 0 or result.stdout.splitlines() != expected:
        problems.append("launcher printed %r (status %d, %s), expected %r"
                        % (result.stdout.splitlines(), result.returncode, result.stderr.strip(), expected))
    if not os.path.isdir(os.path.join(exe_dir, "levels", "a_pack")):
        problems.append("levels/ beside the executable does not reach the data: %r"
                        % os.readlink(os.path.join(exe_dir, "levels")))
    return problems


def main():
    cmake, dist = sys.argv[1], sys.argv[2]
    failed = 0
    for layout in LAYOUTS:
        with tempfile.TemporaryDirectory(prefix="mirk-layout-") as destdir:
            problems = check_layout(cmake, dist, layout, os.path.realpath(destdir))
        for p in problems:
            print("%r: %s" % (layout, p))
        failed += bool(problems)
    print("%d passed, %d failed" % (len(LAYOUTS) - failed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
