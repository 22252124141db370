#!/bin/sh
# Only src/gui/app knows the main window. No other source file includes its header, directly
# or through a header of app/ that includes it (PollSuspension.h once did): panels, tool
# windows and the link window get host interfaces instead. Argument: the src folder.
set -eu
cd "$1"

# The headers of app/ that bring in the main window's header, to a fixed point.
reach="gui/app/Mainunit.h"
grown=1
while [ "$grown" = 1 ]; do
    grown=0
    for header in gui/app/*.h; do
        case " $reach " in *" $header "*) continue ;; esac
        for known in $reach; do
            if grep -q "^#include \"${known#gui/}\"" "$header"; then
                reach="$reach $header"
                grown=1
                break
            fi
        done
    done
done

status=0
for file in $(find . -path ./gui/app -prune -o -type f \( -name '*.h' -o -name '*.cpp' \) -print); do
    for known in $reach; do
        if grep -q "^#include \"${known#gui/}\"" "$file"; then
            echo "$file includes ${known#gui/}, which is or includes the main window's header"
            status=1
        fi
    done
done
exit $status
