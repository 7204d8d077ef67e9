#!/usr/bin/env bash
# The committed images are what tools/icons/make_icons writes: it is run into a fresh folder, and
# every file it writes must equal the committed file of the same name under RESOURCES, and every
# committed image must be among them.
# Usage: make_icons_check.sh PATH-TO-make_icons RESOURCES
set -euo pipefail

tool=$1
resources=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The offscreen platform: the tool draws into images only, but Qt may still look for a display.
QT_QPA_PLATFORM=offscreen "$tool" "$out/made" > "$out/log" 2>&1 || fail "make_icons: $(cat "$out/log")"

(cd "$out/made" && find . -type f | sort) > "$out/made.list"
(cd "$resources" && find icons windows -type f \( -name '*.png' -o -name '*.ico' \) | sed 's|^|./|' \
    | sort) > "$out/committed.list"
[ -s "$out/made.list" ] || fail "make_icons wrote nothing"
missing=$(comm -13 "$out/made.list" "$out/committed.list")
[ -z "$missing" ] || fail "committed, but no longer made: $missing"
extra=$(comm -23 "$out/made.list" "$out/committed.list")
[ -z "$extra" ] || fail "made, but not committed: $extra"

differ=()
while IFS= read -r file; do
    cmp -s "$out/made/$file" "$resources/$file" || differ+=("$file")
done < "$out/made.list"
[ ${#differ[@]} -eq 0 ] || fail "made differently from the committed file: ${differ[*]}"
echo "make_icons: $(wc -l < "$out/made.list") files, each as committed"
