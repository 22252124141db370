#!/usr/bin/env bash
# The bash completion of vqm7740ctl: commands, options, link values and files where a
# command takes one. bash-completion's helpers are stood in for by small stubs.
set -u
_init_completion() {
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
}
_filedir() { COMPREPLY+=(FILES); }
compopt() { :; }
# shellcheck source=/dev/null
source "$1"

failures=0
expect() {
    local want=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _vqm7740ctl
    if [ "${COMPREPLY[*]}" != "$want" ]; then
        echo "FAIL: '$*' gave '${COMPREPLY[*]}', expected '$want'"
        failures=$((failures + 1))
    fi
}
expect "verify verify-channel" vqm7740ctl ver
expect "--link" vqm7740ctl --li
expect "sim sim:fail-at=" vqm7740ctl --link s
expect "FILES" vqm7740ctl load ""
expect "FILES" vqm7740ctl --link sim load-channel ""
expect "FILES" vqm7740ctl dump 00 10 ""
expect "live FILES" vqm7740ctl diff a.cfg l
expect "5.23 25.23 hex db linear" vqm7740ctl convert ""
expect "--channel --fs --input --output --sum --csv --range --per-octave --measured" vqm7740ctl response --
expect "A B C D E F G H" vqm7740ctl response live --input ""
expect "S T U V W X Y Z" vqm7740ctl response live --input A --output ""
expect "--output --out" vqm7740ctl align c.cfg --input A --ou
expect "0 1 2 3" vqm7740ctl align c.cfg --sections ""
expect "FILES" vqm7740ctl align c.cfg --input A -o ""
expect "live FILES" vqm7740ctl align ""
expect "render" vqm7740ctl ren
expect "live FILES" vqm7740ctl render l
expect "FILES" vqm7740ctl render board.cfg in.wav ""
expect "--fs --float" vqm7740ctl render --
expect "export eq-import eq-export eq-fit" vqm7740ctl e
expect "adapters" vqm7740ctl --link sim ad
expect "--address" vqm7740ctl --ad
expect "0x1b" vqm7740ctl --address ""
expect "FILES" vqm7740ctl eq-fit ""
expect "--filters" vqm7740ctl eq-fit m.txt --fs 48000 --fi
expect "--column" vqm7740ctl eq-fit m.txt --fs 48000 --co
expect "tilt: FILES" vqm7740ctl eq-fit m.txt --target t
expect "--format --force" vqm7740ctl export live --fo
expect "c i2ctransfer json" vqm7740ctl export --format ""
expect "--range" vqm7740ctl eq-fit m.txt --out f --force --r
expect "--first" vqm7740ctl eq-import f.txt --fi
expect "FILES" vqm7740ctl crossover ""
expect "--way" vqm7740ctl crossover a.cfg --w
expect "A B C D E F G H" vqm7740ctl crossover a.cfg --way S:1:lp:lr4:2000 --input ""
expect "--channel-files" vqm7740ctl crossover a.cfg --ch
expect "1 2 3 4 5 6 7" vqm7740ctl eq-import f.txt --first ""
# Operands are counted past the options among them and their values.
expect "FILES" vqm7740ctl eq-fit --fs 48000 ""
expect "FILES" vqm7740ctl dump --force 00 10 ""
expect "FILES" vqm7740ctl eq-fit --boost-below-roll-off ""
expect "live FILES" vqm7740ctl diff --json a.cfg ""
expect "read" vqm7740ctl --link sim write 0e 07 rea
expect "" vqm7740ctl read ""
expect "FILES" vqm7740ctl -- load ""
# Right after a command's name its own options, also for an alias's value.
expect "--channel --drc" vqm7740ctl load-channel --
expect "FILES" vqm7740ctl export live -o ""
expect "live FILES" vqm7740ctl response ""
exit $((failures > 0))
