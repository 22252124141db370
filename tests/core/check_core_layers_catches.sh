#!/bin/sh
# The layer check itself: on a small tree with one fault of each kind it must fail and
# name every one, and on the same tree without them it must pass. Arguments: the check
# script, and optionally Qt's include folder.
set -eu
check=$1
qt=${2:-}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/coeff" "$tree/regimage" "$tree/blocks" "$tree/link" "$tree/ops"
printf '#pragma once\n#include <vector>\n' >"$tree/coeff/Numbers.h"
printf '#pragma once\n#include "coeff/Numbers.h"\n' >"$tree/regimage/Image.h"
printf '#include "regimage/Image.h"\n#include "blocks/Block.h"\n' >"$tree/link/Link.cpp"
printf '#pragma once\n#include "regimage/Image.h"\n' >"$tree/blocks/Block.h"
printf '#include "link/Link.h"\n#include "blocks/Block.h"\n' >"$tree/ops/Operation.cpp"

if ! out=$(sh "$check" "$tree" $qt 2>&1); then
    echo "a sound tree fails:"
    echo "$out"
    exit 1
fi

printf '#include "link/Link.h"\n' >>"$tree/regimage/Image.h"
printf '#include <ops/Operation.h>\n' >>"$tree/coeff/Numbers.h"
printf '#include "../ops/Operation.h"\n' >>"$tree/blocks/Block.h"
printf '#include <QString>\n' >>"$tree/link/Link.cpp"
printf 'using Word = quint32;\n' >>"$tree/ops/Operation.cpp"
mkdir "$tree/render"
: >"$tree/render/Render.h"

status=0
if out=$(sh "$check" "$tree" $qt 2>&1); then
    echo "the faults passed"
    status=1
fi
for expected in 'regimage/Image.h includes "link/Link.h": link is above regimage' \
    'coeff/Numbers.h includes <ops/Operation.h>' \
    'blocks/Block.h includes "../ops/Operation.h", which is no header of a core folder' \
    'link/Link.cpp includes <QString>, a Qt header' \
    "uses Qt's macros or types" \
    'src/core/render has no place in the layer order'; do
    case "$out" in
    *"$expected"*) ;;
    *)
        echo "not reported: $expected"
        status=1
        ;;
    esac
done
[ "$status" = 0 ] || echo "$out"
exit $status
