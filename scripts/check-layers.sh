#!/usr/bin/env bash
# Checks that the libraries depend one way only, from the link lines CMake
# itself reads and from the #include lines of the sources ("…" and <…>).
#
#   check-layers.sh [source folder] [scratch folder]
#
# The layers are the table under "## Layout" in README.md: one place says
# them, for the reader and for this check.
#
# Fails when a library links a library of its own layer or one above it,
# when a widget-free library reaches Qt Widgets, when a library of src/ has
# no layer in that table, when a source file includes a header of a library
# its own library does not sit on (by link line, directly or further down),
# or names a header of src/ by its bare file name instead of its path below
# src/.
set -euo pipefail

src_root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
scratch=${2:-}
cleanup=""
if [[ -z $scratch ]]; then
    scratch=$(mktemp -d)
    cleanup=$scratch
fi
trap '[[ -n $cleanup ]] && rm -rf "$cleanup"' EXIT

# library  folder (its own files; subfolders are other libraries)  layer  widget-free
# from the README's rows: | layer | `library`, … | `folder`, … | Widgets | holds |
layers=$(awk -F'|' '
    /^## / { inLayout = ($0 == "## Layout") }
    inLayout && $2 ~ /^ *(top|[0-9]+) *$/ {
        layer = $2; gsub(/ /, "", layer); if (layer == "top") layer = 99
        widgets = $5; gsub(/ /, "", widgets)
        n = split($3, libs, ","); split($4, dirs, ",")
        for (i = 1; i <= n; i++) {
            lib = libs[i]; gsub(/[ `]/, "", lib); dir = dirs[i]; gsub(/[ `]/, "", dir)
            print lib, dir, layer, (widgets == "no" ? "yes" : "no")
        }
    }' "$src_root/README.md")
if [[ -z $layers ]]; then
    echo "check-layers: no layer table under \"## Layout\" in README.md" >&2
    exit 2
fi
while read -r lib folder _; do
    if [[ ! -d $src_root/$folder ]]; then
        echo "check-layers: README.md gives $lib the folder $folder, which does not exist" >&2
        exit 2
    fi
done <<<"$layers"
# Libraries of the tests, which may use anything.
not_layered="testsupport"

# The link graph as CMake sees it, from a configure of its own.
mkdir -p "$scratch"
printf 'set(GRAPHVIZ_EXECUTABLES TRUE)\nset(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\nset(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\n' \
    >"$scratch/CMakeGraphVizOptions.cmake"
if ! "${CMAKE:-cmake}" -S "$src_root" -B "$scratch" --graphviz="$scratch/links.dot" >"$scratch/configure.log" 2>&1; then
    cat "$scratch/configure.log" >&2
    echo "check-layers: cmake configure failed" >&2
    exit 2
fi
# "nodeA" -> "nodeB" ... // a -> b
sed -n 's|^ *"node[0-9]*" -> "node[0-9]*".*// \(.*\) -> \(.*\)$|\1 \2|p' "$scratch/links.dot" >"$scratch/links.txt"
sed -n 's|^ *"node[0-9]*" \[ label = "\([^"]*\)", shape = octagon \];|\1|p' "$scratch/links.dot" >"$scratch/libraries.txt"

# Every file of a library's own folder, as a path below src/, with its library.
: >"$scratch/files.txt"
while read -r lib folder _; do
    [[ -z $lib ]] && continue
    find "$src_root/$folder" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) -printf "%P $lib ${folder#src/}\n" \
        | awk '{ print $3 "/" $1, $2 }' >>"$scratch/files.txt"
done <<<"$layers"

awk -v layers="$layers" -v notLayered="$not_layered" -v root="$src_root" -v scratch="$scratch" '
function reach(a, b,    i, n, k) {   # 1 when a links b, directly or further down
    if (a == b) return 1
    if ((a, b) in seen) return seen[a, b]
    seen[a, b] = 0
    n = split(out[a], k, " ")
    for (i = 1; i <= n; i++)
        if (k[i] != "" && reach(k[i], b)) { seen[a, b] = 1; return 1 }
    return 0
}
function fail(msg) { print "check-layers: " msg; bad = 1 }
BEGIN {
    n = split(layers, rows, "\n")
    for (i = 1; i <= n; i++) {
        if (split(rows[i], f, " ") < 4) continue
        layer[f[1]] = f[3]; widgetFree[f[1]] = (f[4] == "yes")
    }
    split(notLayered, nl, " "); for (i in nl) skip[nl[i]] = 1
    while ((getline line < (scratch "/links.txt")) > 0) {
        split(line, e, " "); out[e[1]] = out[e[1]] " " e[2]; edges[++ne] = line
    }
    while ((getline lib < (scratch "/libraries.txt")) > 0)
        if (!(lib in layer) && !(lib in skip)) fail(lib ": a library with no layer in the table of README.md")
    for (i = 1; i <= ne; i++) {
        split(edges[i], e, " ")
        if ((e[1] in layer) && (e[2] in layer) && layer[e[2]] >= layer[e[1]])
            fail(e[1] " (layer " layer[e[1]] ") links " e[2] " (layer " layer[e[2]] "): dependencies run down only")
    }
    for (lib in layer)
        if (widgetFree[lib] && reach(lib, "Qt6::Widgets"))
            fail(lib ": a widget-free library reaches Qt6::Widgets")
    while ((getline line < (scratch "/files.txt")) > 0) {
        split(line, f, " "); owner[f[1]] = f[2]; files[++nf] = f[1]
    }
    for (i = 1; i <= nf; i++) {
        file = files[i]; mine = owner[file]
        dir = file; sub(/\/[^\/]*$/, "", dir)
        lineNo = 0
        while ((getline text < (root "/src/" file)) > 0) {
            lineNo++
            # "header": beside the file first, then below src/; <header>: below src/ only.
            if (text ~ /^[ \t]*#[ \t]*include[ \t]*"/) {
                angle = 0; inc = text; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
            } else if (text ~ /^[ \t]*#[ \t]*include[ \t]*</) {
                angle = 1; inc = text; sub(/^[^<]*</, "", inc); sub(/>.*$/, "", inc)
            } else
                continue
            # The header it names: beside the file, or a path that ends so in some library.
            found = 0; allowed = 0; whose = ""
            if (inc !~ /\// && ((dir "/" inc) in owner))
                fail("src/" file ":" lineNo ": includes \"" inc "\" by bare name; name it by its path below src/ (\"" dir "/" inc "\")")
            rel = dir "/" inc
            while (rel ~ /[^\/]+\/\.\.\//) sub(/[^\/]+\/\.\.\//, "", rel)
            if ((!angle || inc !~ /\//) && (rel in owner)) { found = 1; allowed = reach(mine, owner[rel]); whose = owner[rel] }
            else if (!angle || inc ~ /\//)   # a bare <name> of no header beside the file is a system header
                for (path in owner)
                    if (path == inc || substr(path, length(path) - length(inc)) == "/" inc) {
                        found = 1; whose = whose (whose == "" ? "" : " or ") owner[path]
                        if (reach(mine, owner[path])) allowed = 1
                    }
            if (found && !allowed)
                fail("src/" file ":" lineNo ": includes \"" inc "\" of " whose ", which " mine " does not sit on")
        }
        close(root "/src/" file)
    }
    if (bad) exit 1
    print "check-layers: every library depends only on the layers below it"
}'
