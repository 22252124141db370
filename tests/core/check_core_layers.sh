#!/bin/sh
# Core's folders are layers, bottom to top: each folder includes only its own headers and
# those of the folders below it, so no include circle can come back. And nothing in core
# touches Qt: no Qt header, and none of Qt's class names, macros or integer types (those
# could otherwise arrive through a header of the standard library's neighbours, or a
# forward declaration). Arguments: the src/core folder, and optionally Qt's include folder
# (its class-named headers give the names to look for).
set -eu
core=$1
qt=${2:-}

# Bottom first. A new folder of src/core needs its place here and in src/core/README.md.
# base/ (the result type every layer returns) sits below everything.
layers="base coeff regimage blocks link ops"

rank() {
    i=0
    for layer in $layers; do
        if [ "$layer" = "$1" ]; then
            echo "$i"
            return
        fi
        i=$((i + 1))
    done
    echo -1
}

modules=
if [ -n "$qt" ] && [ -d "$qt" ]; then
    modules=$(ls -d "$qt"/Qt*/)
fi

cd "$core"
status=0

for dir in */; do
    dir=${dir%/}
    if [ "$(rank "$dir")" -lt 0 ]; then
        echo "src/core/$dir has no place in the layer order ($layers)"
        status=1
    fi
done

set -f
sources=$(find . -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) | sort)
for file in $sources; do
    file=${file#./}
    folder=${file%%/*}
    if [ "$folder" = "$file" ]; then
        echo "src/core/$file lies in no layer folder"
        status=1
        continue
    fi
    own=$(rank "$folder")
    # The include lines, "name" or <name> as written.
    includes=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*\(["<][^">]*[">]\).*/\1/p' "$file")
    if grep -q '^[[:space:]]*#[[:space:]]*include[[:space:]]*[^"<[:space:]]' "$file"; then
        echo "src/core/$file includes through a macro, which this check cannot follow"
        status=1
    fi
    for include in $includes; do
        name=$(echo "$include" | sed 's/^.\(.*\).$/\1/')
        top=${name%%/*}
        case "$include" in
        \"*)
            target=$(rank "$top")
            if [ "$top" = "$name" ] || [ "$target" -lt 0 ]; then
                echo "src/core/$file includes $include, which is no header of a core folder"
                status=1
            elif [ "$target" -gt "$own" ]; then
                echo "src/core/$file includes $include: $top is above $folder"
                status=1
            fi
            ;;
        *)
            if [ "$(rank "$top")" -ge 0 ]; then
                echo "src/core/$file includes $include: a core header is included as \"$name\""
                status=1
            fi
            qtheader=no
            case "$name" in
            Q[A-Z]*) qtheader=yes ;;
            esac
            # Qt's lower-case headers (<qglobal.h>) by their place in Qt's folders.
            for module in $modules; do
                if [ -f "$module/$name" ]; then qtheader=yes; fi
            done
            if [ "$qtheader" = yes ]; then
                echo "src/core/$file includes $include, a Qt header"
                status=1
            fi
            ;;
        esac
    done
done
set +f

# Qt's macros and integer types, and its class names where Qt's headers are at hand (a
# machine without them cannot compile a Qt type anyway).
if grep -nE '\bQ_[A-Z_]+\b|\bQt::|\bq(u)?int(8|16|32|64)\b|\bqreal\b|\bq(Debug|Warning|Critical|Fatal)\b' \
    $sources; then
    echo "src/core uses Qt's macros or types (above)"
    status=1
fi
if [ -n "$qt" ] && [ -d "$qt" ]; then
    names=$(mktemp)
    trap 'rm -f "$names"' EXIT
    ls "$qt"/Qt*/ 2>/dev/null | grep -E '^Q[A-Z][A-Za-z0-9]*$' | sort -u >"$names" || true
    if [ ! -s "$names" ]; then
        echo "no Qt class headers found under $qt"
        status=1
    elif grep -nwF -f "$names" $sources; then
        echo "src/core names Qt classes (above)"
        status=1
    fi
fi
exit $status
