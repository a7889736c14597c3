#!/bin/sh
# Makes a tree of FOLDERS folders holding FILES files each (2,000 x 50 by
# default: 100,000 files), sizes from 100 B to 64 KiB from a fixed seed,
# every file sparse (its size set, no data written, so the tree costs
# nothing but its inodes). The folders are nested two deep: 40 at the top,
# each with its share of the others. With "described", every folder has a
# DESCRIPT.ION with a line for each of its files and subfolders.
#
#   bench/make_tree.sh DIR [FOLDERS] [FILES] [described]
#
# DIR must not exist yet. Needs python3.
set -eu
[ $# -ge 1 ] || { echo "usage: bench/make_tree.sh DIR [FOLDERS] [FILES] [described]" >&2; exit 2; }
exec python3 - "$1" "${2:-2000}" "${3:-50}" "${4:-}" <<'PY'
import os, random, sys
root, folders, files, described = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == "described"
random.seed(1)
top = max(1, min(40, folders))
os.mkdir(root)
paths = []
children = {root: []}
for i in range(folders):
    if i < top:
        parent, name = root, "dir%02d" % i
    else:
        parent, name = paths[i % top], "sub%04d" % i
    path = os.path.join(parent, name)
    os.mkdir(path)
    paths.append(path)
    children.setdefault(parent, []).append(name)
    children.setdefault(path, [])
for number, path in enumerate(paths):
    lines = []
    for j in range(files):
        name = "file%03d.dat" % j
        with open(os.path.join(path, name), "wb") as out:
            out.truncate(random.randint(100, 65536))
        lines.append("%s file %d of folder %d\r\n" % (name, j, number))
    if described:
        lines += ["%s a folder\r\n" % child for child in children[path]]
        with open(os.path.join(path, "DESCRIPT.ION"), "w", newline="") as out:
            out.writelines(lines)
if described:
    with open(os.path.join(root, "DESCRIPT.ION"), "w", newline="") as out:
        out.writelines("%s a folder\r\n" % child for child in children[root])
PY
