#!/usr/bin/env python3
"""Holds the layers to their one direction: app -> src -> libbrannock.

Two ways round the include roots would still build: a relative include that climbs into another
folder ("../src/object.hpp" from libbrannock), and a call from a lower layer into a function a
higher one defines, declared locally (static libraries resolve it at the final link). The first
is found in the sources, the second in the built archives' symbol tables.

usage: check_layers.py SOURCE_DIR [LOWER.a:UPPER.a[,UPPER.a...] ...]
"""
import os
import re
import subprocess
import sys

LAYERS = ("libbrannock", "src", "app")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def climbing_includes(source_dir):
    """Every quoted include in a layer's folder that names a path through "..": each layer's
    headers are reached through its include root, never by climbing out of the folder."""
    found = []
    for layer in LAYERS:
        folder = os.path.join(source_dir, layer)
        for root, _, files in os.walk(folder):
            for name in sorted(files):
                if not name.endswith((".cpp", ".hpp", ".h")):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if match and ".." in match.group(1).split("/"):
                            found.append(f"{os.path.relpath(path, source_dir)}:{number}: "
                                         f"#include \"{match.group(1)}\" climbs out of {layer}/")
    return found


def symbols(archive, flag):
    out = subprocess.run(["nm", "--format=posix", flag, archive], check=True,
                         capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        # Member headers ("lib.a[file.o]:") and blank lines carry no symbol.
        if len(parts) >= 2 and not parts[0].endswith(":"):
            if flag == "--defined-only" and parts[1] in ("U", "w", "v"):
                continue
            names.add(parts[0])
    return names


def upward_calls(pairs):
    found = []
    for pair in pairs:
        lower, uppers = pair.split(":", 1)
        wanted = symbols(lower, "--undefined-only")
        for upper in uppers.split(","):
            # Weak and inline definitions (templates, inline functions of shared headers) are
            # emitted wherever they are used; only a strong definition of the layer above counts.
            strong = subprocess.run(["nm", "--format=posix", "--defined-only", upper], check=True,
                                    capture_output=True, text=True).stdout
            defined = {p[0] for p in (l.split() for l in strong.splitlines())
                       if len(p) >= 2 and p[1] in ("T", "D", "B", "R")}
            for name in sorted(wanted & defined):
                demangled = subprocess.run(["c++filt", name], capture_output=True,
                                           text=True).stdout.strip()
                found.append(f"{os.path.basename(lower)} calls {demangled}, "
                             f"defined in {os.path.basename(upper)}")
    return found


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    problems = climbing_includes(sys.argv[1]) + upward_calls(sys.argv[2:])
    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} crossing(s) of the layers")
        return 1
    print("the layers hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
