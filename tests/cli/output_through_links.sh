#!/usr/bin/env bash
# torvane-number.exe under wine, --output through symbolic links: the file a link names gets the
# numbered text and the link stays a link pointing where it pointed. Wine's CreateSymbolicLinkW
# makes no link, so the links are made here on the Linux side, where wine follows them as Windows
# follows its own.
# Usage: output_through_links.sh WINE PATH-TO-torvane-number.exe
set -euo pipefail

wine=$1
program=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

printf 'a\nb\n' > in.txt
expected=$'1. a\n2. b\n'

mkdir sub
# link name, where it points, the file that must receive the text
cases=(
    "beside.txt|target.txt|target.txt"
    "into-folder.txt|sub/inner.txt|sub/inner.txt"
    "absolute.txt|$work/absolute-target.txt|absolute-target.txt"
    "chain.txt|beside2.txt|target2.txt"
)
ln -s target2.txt beside2.txt
for entry in "${cases[@]}"; do
    IFS='|' read -r link points file <<< "$entry"
    printf 'old\n' > "$file"
    ln -s "$points" "$link"
    status=0
    "$wine" "$program" in.txt --output "$link" > out.log 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        fail "$link: exit status $status ($(cat out.log))"
        continue
    fi
    before=$failures
    if [ ! -L "$link" ]; then
        fail "$link: no longer a symbolic link"
    elif [ "$(readlink "$link")" != "$points" ]; then
        fail "$link: points to $(readlink "$link") instead of $points"
    fi
    if [ ! -f "$file" ]; then
        fail "$link: $file is gone"
    elif [ "$(cat "$file"; printf x)" != "${expected}x" ]; then
        fail "$link: $file holds $(cat "$file")"
    fi
    [ "$failures" -ne "$before" ] || echo "ok: $link -> $points"
done

leftovers=$(find . -name 'torvane-*.tmp')
[ -z "$leftovers" ] || fail "temporary files left: $leftovers"

exit $((failures > 0))
