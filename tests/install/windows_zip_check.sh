#!/usr/bin/env bash
# The zip for Windows: one folder with torvane-number.exe (and Torvane.exe, once the build has the
# window) beside README.txt and LICENSE.txt, the texts as plain text with CR LF line ends, and the
# command runs under wine from the unpacked folder.
# Usage: windows_zip_check.sh PATH-TO-ZIP SOURCE-DIR VERSION
set -euo pipefail
zip=$1
source_dir=$2
version=$3
source "$(dirname "$0")/windows_support.sh"

step "the zip unpacks into one folder, the programs and the texts side by side"
unzip -q "$zip" -d "$work/unpacked"
top=$(basename "$zip" .zip)
folder="$work/unpacked/$top"
expected=(LICENSE.txt README.txt torvane-number.exe)
[ ! -e "$folder/Torvane.exe" ] || expected+=(Torvane.exe)
listing=$(cd "$work/unpacked" && find . -mindepth 1 | sort)
wanted=$( (echo "./$top"; printf "./$top/%s\n" "${expected[@]}") | sort)
[ "$listing" = "$wanted" ] || fail "the zip holds: $listing"

step "README.txt and LICENSE.txt: the texts of README.md and LICENSE with CR LF line ends"
for pair in README.txt:README.md LICENSE.txt:LICENSE; do
    text="$folder/${pair%%:*}"
    original="$source_dir/${pair#*:}"
    lines=$(tr -cd '\n' < "$text" | wc -c)
    crlf=$(grep -c $'\r$' "$text" || true)
    [ "$lines" -gt 0 ] && [ "$crlf" -eq "$lines" ] \
        || fail "${pair%%:*}: $crlf of $lines lines end in CR LF"
    # A byte-order mark may stand first, so that Notepad reads UTF-8 as such.
    sed '1s/^\xEF\xBB\xBF//' "$text" | tr -d '\r' | cmp -s - "$original" \
        || fail "${pair%%:*} does not say what ${pair#*:} says"
done
grep -q 'MIT License' "$folder/LICENSE.txt" || fail "LICENSE.txt names no MIT licence"

step "torvane-number.exe runs from the unpacked folder"
out=$(cd "$folder" && wine torvane-number.exe --version 2>&1 | tr -d '\r' | sed -n 1p)
[ "$out" = "torvane-number (Torvane) $version" ] || fail "--version: $out"
out=$(cd "$folder" && printf 'alpha\r\n\r\nbeta\r\n' | wine torvane-number.exe --empty skip | od -c)
[ "$out" = "$(printf '1. alpha\r\n\r\n2. beta\r\n' | od -c)" ] || fail "numbered: $out"

echo "windows zip: $(basename "$zip") holds ${expected[*]} as it should"
