#!/usr/bin/env bash
# Checks that the libraries depend one way only, from the link lines CMake
# itself reads and from the #include lines of the sources ("…" and <…>),
# and that each widget-free library builds and links on its own.
#
#   check-layers.sh [source folder] [scratch folder]
#
# The layers are the table under "## Layout" in README.md: one place says
# them, for the reader and for this check.
#
# Fails when a library links a library of its own layer or one above it,
# when a widget-free library reaches Qt Widgets or PrintSupport, when a
# library of src/ has no layer in that table, when a source file includes a
# header of a library its own library does not sit on (by link line,
# directly or further down), or names a header of src/ by its bare file name
# instead of its path below src/. Fails too when a file of a widget-free
# library includes a header of Qt Widgets or PrintSupport; when a window
# (a file of a library with widgets) includes an internal header of the data
# libraries (internal_headers below) or a header of Qt Sql other than
# <QSqlDatabase>, or a public header of a data library does (it would hand
# them on to every window that includes it); and when a widget-free library
# does not link into a program of its own with every object of it and
# nothing but its own link line (a widget its link line does not bring
# fails there). That program is built in the scratch folder, with the
# libraries it needs.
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
# Libraries of the tests, which may use anything; the widget-free libraries'
# test support reaches no widgets either.
not_layered="testsupport_base testsupport"
widget_free_support="testsupport_base"

# The data libraries' internal headers, which only widget-free libraries
# include: the database interface (statements, queries, transactions), the
# row sources' internals and the writers. A window sees records, row sources
# (platform/base/gridrowsource.h) and errors (data/dberror.h) only.
internal_headers="data/db.h data/rowsource.h data/sqlrowsource.h data/pagefetcher.h data/pgtext.h
                  data/sqliterows.h data/writelock.h
                  finance/data/statementreader.h finance/data/statementwriter.h"
for header in $internal_headers; do
    if [[ ! -f $src_root/src/$header ]]; then
        echo "check-layers: the internal header $header does not exist" >&2
        exit 2
    fi
done
widget_free_libs=$(awk '$4 == "yes" { print $1 }' <<<"$layers")

# The project inside one of the check's own: the link graph as CMake sees
# it, the header folders of Qt's modules, and one program per widget-free
# library that holds every object of the library (whole archive) and links
# with nothing but the library's own link line.
wrapper=$scratch/wrapper
tree=$scratch/tree
mkdir -p "$wrapper" "$tree"
printf 'int main() { return 0; }\n' >"$wrapper/main.cpp"
cat >"$wrapper/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(VelnaroLayerCheck LANGUAGES CXX)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Sql Widgets PrintSupport)
add_subdirectory("$src_root" velnaro)
set(folders "")
foreach(module Core Gui Sql Widgets PrintSupport)
  get_target_property(dirs Qt6::\${module} INTERFACE_INCLUDE_DIRECTORIES)
  foreach(dir IN LISTS dirs)
    if(dir MATCHES "/Qt\${module}\$")
      string(APPEND folders "\${module} \${dir}\n")
    endif()
  endforeach()
endforeach()
file(WRITE "\${CMAKE_BINARY_DIR}/qt-folders.txt" "\${folders}")
foreach(lib IN ITEMS $(echo $widget_free_libs))
  add_executable(linkcheck_\${lib} EXCLUDE_FROM_ALL main.cpp)
  target_link_libraries(linkcheck_\${lib} PRIVATE "\$<LINK_LIBRARY:WHOLE_ARCHIVE,\${lib}>")
endforeach()
CMAKE
printf 'set(GRAPHVIZ_EXECUTABLES TRUE)\nset(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\nset(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\nset(GRAPHVIZ_IGNORE_TARGETS "^linkcheck_")\n' \
    >"$tree/CMakeGraphVizOptions.cmake"
# Built without optimisation: only whether it compiles and links counts.
if ! "${CMAKE:-cmake}" -S "$wrapper" -B "$tree" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
        --graphviz="$scratch/links.dot" >"$scratch/configure.log" 2>&1; then
    cat "$scratch/configure.log" >&2
    echo "check-layers: cmake configure failed" >&2
    exit 2
fi
# "nodeA" -> "nodeB" ... // a -> b
sed -n 's|^ *"node[0-9]*" -> "node[0-9]*".*// \(.*\) -> \(.*\)$|\1 \2|p' "$scratch/links.dot" >"$scratch/links.txt"
sed -n 's|^ *"node[0-9]*" \[ label = "\([^"]*\)", shape = octagon \];|\1|p' "$scratch/links.dot" >"$scratch/libraries.txt"

# The headers of Qt Widgets and PrintSupport (bar those another module has
# too, such as QtWidgets/qaction.h, which stands for QtGui's), and of Qt Sql:
# "name module" a line.
: >"$scratch/qt-headers.txt"
while read -r module folder; do
    case $module in
    Widgets | PrintSupport | Sql) ;;
    *) continue ;;
    esac
    for header in "$folder"/*; do
        name=${header##*/}
        shared=0
        while read -r other otherFolder; do
            if [[ $other != "$module" && -e $otherFolder/$name ]]; then shared=1; fi
        done <"$tree/qt-folders.txt"
        ((shared)) || echo "$name $module"
    done
done <"$tree/qt-folders.txt" >"$scratch/qt-headers.txt"
for module in Widgets PrintSupport Sql; do
    if ! grep -q " $module\$" "$scratch/qt-headers.txt"; then
        echo "check-layers: no headers found for Qt $module (qt-folders.txt: $(tr '\n' ' ' <"$tree/qt-folders.txt"))" >&2
        exit 2
    fi
done

# Every file of a library's own folder, as a path below src/, with its library.
: >"$scratch/files.txt"
while read -r lib folder _; do
    [[ -z $lib ]] && continue
    find "$src_root/$folder" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) -printf "%P $lib ${folder#src/}\n" \
        | awk '{ print $3 "/" $1, $2 }' >>"$scratch/files.txt"
done <<<"$layers"

status=0
awk -v layers="$layers" -v notLayered="$not_layered" -v widgetFreeSupport="$widget_free_support" \
    -v internalHeaders="$internal_headers" -v root="$src_root" -v scratch="$scratch" '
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
# The Qt module of a header named <inc> ("Widgets", "Sql"...), or "": by its
# folder when it names one (<QtWidgets/QMessageBox>, a path), else by its name.
function qtModule(inc,    n, part) {
    n = split(inc, part, "/")
    if (n > 1 && part[n - 1] ~ /^Qt[A-Za-z]+$/) return substr(part[n - 1], 3)
    return part[n] in qtHeader ? qtHeader[part[n]] : ""
}
BEGIN {
    n = split(layers, rows, "\n")
    for (i = 1; i <= n; i++) {
        if (split(rows[i], f, " ") < 4) continue
        layer[f[1]] = f[3]; widgetFree[f[1]] = (f[4] == "yes")
    }
    split(notLayered, nl, " "); for (i in nl) skip[nl[i]] = 1
    split(internalHeaders, ih, " "); for (i in ih) internal[ih[i]] = 1
    while ((getline line < (scratch "/qt-headers.txt")) > 0) {
        split(line, f, " "); qtHeader[f[1]] = f[2]
    }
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
    split(widgetFreeSupport, wfs, " ")
    for (i in wfs) free[wfs[i]] = 1
    for (lib in layer) if (widgetFree[lib]) free[lib] = 1
    for (lib in free)
        for (q = 1; q <= 2; q++) {
            module = q == 1 ? "Qt6::Widgets" : "Qt6::PrintSupport"
            if (reach(lib, module))
                fail(lib ": a widget-free library reaches " module)
        }
    while ((getline line < (scratch "/files.txt")) > 0) {
        split(line, f, " "); owner[f[1]] = f[2]; files[++nf] = f[1]
    }
    for (i = 1; i <= nf; i++) {
        file = files[i]; mine = owner[file]
        dir = file; sub(/\/[^\/]*$/, "", dir)
        # What may not reach a window: a window itself, and a public header of a data library.
        window = !widgetFree[mine]
        publicHeader = widgetFree[mine] && file ~ /\.h$/ && !(file in internal)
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
            found = 0; allowed = 0; whose = ""; hidden = ""
            if (inc !~ /\// && ((dir "/" inc) in owner))
                fail("src/" file ":" lineNo ": includes \"" inc "\" by bare name; name it by its path below src/ (\"" dir "/" inc "\")")
            rel = dir "/" inc
            while (rel ~ /[^\/]+\/\.\.\//) sub(/[^\/]+\/\.\.\//, "", rel)
            if ((!angle || inc !~ /\//) && (rel in owner)) {
                found = 1; allowed = reach(mine, owner[rel]); whose = owner[rel]
                if (rel in internal) hidden = rel
            } else if (!angle || inc ~ /\//)   # a bare <name> of no header beside the file is a system header
                for (path in owner)
                    if (path == inc || substr(path, length(path) - length(inc)) == "/" inc) {
                        found = 1; whose = whose (whose == "" ? "" : " or ") owner[path]
                        if (reach(mine, owner[path])) allowed = 1
                        if (path in internal) hidden = path
                    }
            if (found && !allowed)
                fail("src/" file ":" lineNo ": includes \"" inc "\" of " whose ", which " mine " does not sit on")
            if (hidden != "" && window)
                fail("src/" file ":" lineNo ": includes \"" hidden "\", an internal header of the data libraries; " \
                     "a window sees records, row sources and errors only")
            if (hidden != "" && publicHeader)
                fail("src/" file ":" lineNo ": includes the internal header \"" hidden "\" in a public header " \
                     "of " mine ", which would hand it on to every window that includes this one")
            if (found) continue
            module = qtModule(inc)
            if (widgetFree[mine] && (module == "Widgets" || module == "PrintSupport"))
                fail("src/" file ":" lineNo ": includes <" inc "> of Qt " module " in " mine ", a widget-free library")
            if ((window || publicHeader) && module == "Sql" && inc !~ /(^|\/)(QSqlDatabase|qsqldatabase\.h)$/)
                fail("src/" file ":" lineNo ": includes <" inc ">: of Qt Sql, a window " \
                     (window ? "" : "(through this public header of " mine ") ") \
                     "sees only the QSqlDatabase handle it passes on")
        }
        close(root "/src/" file)
    }
    if (bad) exit 1
    print "check-layers: every library depends only on the layers below it, and the windows see no internal header"
}' || status=1

# Each widget-free library in a program of its own: every object of it, and
# nothing but its link line to resolve them.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
for lib in $widget_free_libs; do
    rm -f "$tree/linkcheck_$lib"
    if ! "${CMAKE:-cmake}" --build "$tree" --target "linkcheck_$lib" --parallel "$jobs" >"$scratch/link-$lib.log" 2>&1; then
        echo "check-layers: $lib does not build and link on its own (its link line brings no widgets):"
        grep -E "error|undefined reference" "$scratch/link-$lib.log" | head -n 20 | sed 's/^/    /'
        echo "    (the whole log: $scratch/link-$lib.log)"
        status=1
    fi
done
if ((status == 0)); then
    echo "check-layers: each widget-free library links on its own:" $widget_free_libs
fi
exit "$status"
