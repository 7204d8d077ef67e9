#!/usr/bin/env bash
# torvane-number.exe under wine writing into a Linux pipe whose reader stops early (| head -n 1)
# ends quietly with status 0, as on Linux. Wine reports the reader of such a pipe gone as
# ERROR_PIPE_NOT_CONNECTED, which the pipes the Windows-side tests make inside wine never give.
# Usage: reader_stops_early.sh WINE PATH-TO-torvane-number.exe
set -euo pipefail

wine=$1
program=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Far more than a pipe holds, so that writing goes on after the reader has gone.
seq -f 'line %g' 1 300000 > big.txt

failures=0
for input in file stdin; do
    set +e
    if [ "$input" = file ]; then
        "$wine" "$program" big.txt 2> err.txt | head -n 1 > first.txt
    else
        "$wine" "$program" < big.txt 2> err.txt | head -n 1 > first.txt
    fi
    statuses=("${PIPESTATUS[@]}")
    set -e
    # Wine's own notes on standard error are not the program's.
    said=$(grep '^torvane-number' err.txt || true)
    first=$(sed 's/^ *//' first.txt)
    if [ "${statuses[0]}" -ne 0 ] || [ -n "$said" ] || [ "$first" != "1. line 1" ]; then
        echo "FAIL: $input: status ${statuses[0]}, said '$said', first line '$first'" >&2
        failures=$((failures + 1))
    else
        echo "ok: $input"
    fi
done
exit $((failures > 0))
