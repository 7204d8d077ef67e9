#!/usr/bin/env bash
# The zip for Windows: one folder with Torvane.exe and torvane-number.exe beside README.txt,
# LICENSE.txt and the licence of each piece of others' code the programs hold (Scintilla's, once
# it is vendored); the texts as plain text with CR LF line ends; the README written for the people
# who use the programs, naming every key, where the settings live and every option of the
# command; and the command runs under wine from the unpacked folder.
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
# Our licence, and that of the code of others the programs hold.
expected=(LICENSE.txt README.txt Scintilla-License.txt torvane-number.exe)
[ ! -e "$folder/Torvane.exe" ] || expected+=(Torvane.exe)
scintilla_license="$source_dir/third_party/scintilla/License.txt"
listing=$(cd "$work/unpacked" && find . -mindepth 1 | sort)
wanted=$( (echo "./$top"; printf "./$top/%s\n" "${expected[@]}") | sort)
[ "$listing" = "$wanted" ] || fail "the zip holds: $listing"

# The text with its byte-order mark and carriage returns taken away.
plain() { sed '1s/^\xEF\xBB\xBF//' "$1" | tr -d '\r'; }

step "every text in CR LF, with a byte-order mark where it holds more than ASCII"
for name in "${expected[@]}"; do
    [[ "$name" == *.txt ]] || continue
    text="$folder/$name"
    lines=$(tr -cd '\n' < "$text" | wc -c)
    crlf=$(grep -c $'\r$' "$text" || true)
    [ "$lines" -gt 0 ] && [ "$crlf" -eq "$lines" ] || fail "$name: $crlf of $lines lines end in CR LF"
    if LC_ALL=C grep -q '[^[:print:][:space:]]' "$text"; then
        head -c3 "$text" | cmp -s - <(printf '\xEF\xBB\xBF') \
            || fail "$name holds more than ASCII without a UTF-8 byte-order mark"
    fi
done

step "the licences: ours, and the licence of each piece of others' code, as written"
plain "$folder/LICENSE.txt" | cmp -s - "$source_dir/LICENSE" || fail "LICENSE.txt is not LICENSE"
grep -q 'MIT License' "$folder/LICENSE.txt" || fail "LICENSE.txt names no MIT licence"
readme=$(plain "$folder/README.txt")
grep -qF "MIT licence" <<< "$readme" || fail "README.txt does not name the MIT licence"
if [ -f "$scintilla_license" ]; then
    plain "$folder/Scintilla-License.txt" | cmp -s - "$scintilla_license" \
        || fail "Scintilla-License.txt is not Scintilla's License.txt"
    grep -qF 'Scintilla-License.txt' <<< "$readme" || fail "README.txt does not name Scintilla's licence"
    grep -qF "$(grep -m1 '^Copyright' "$scintilla_license")" <<< "$readme" \
        || fail "README.txt lacks Scintilla's copyright notice"
else
    ! grep -q 'Scintilla' <<< "$readme" || fail "README.txt names Scintilla, which this build lacks"
fi

step "README.txt: written for the people who use the programs"
for developer in 'bash scripts/' 'sudo ' 'apt ' '```' 'cmake '; do
    ! grep -qF -- "$developer" <<< "$readme" || fail "README.txt holds the developers' '$developer'"
done
# Every command of the window's table: its key on a line with its name, as the hints give both.
hints=$(grep -o '"[^"]*  ([A-Za-z0-9+]*)"' "$source_dir/window/MainCommands.h" | tr -d '"')
[ "$(grep -c . <<< "$hints")" -ge 8 ] || fail "the command table's hints were not found: $hints"
while IFS= read -r hint; do
    name=${hint%%  (*}
    key=${hint##*(}
    key=${key%)}
    grep -E "^ *$(sed 's/+/\\+/g' <<< "$key") " <<< "$readme" | grep -qF "$name" \
        || fail "README.txt has no line for $key, $name"
done <<< "$hints"
grep -qF 'beside Torvane.exe' <<< "$readme" || fail "README.txt does not say a zip keeps Torvane.ini beside Torvane.exe"
grep -qF '%APPDATA%\Torvane\Torvane.ini' <<< "$readme" || fail "README.txt does not name %APPDATA%\Torvane\Torvane.ini"
help=$(cd "$folder" && wine torvane-number.exe --help 2>&1 | tr -d '\r')
options=$(grep -oE -- '--[a-z]+' <<< "$help" | sort -u)
[ -n "$options" ] || fail "torvane-number.exe --help names no option: $help"
for option in $options; do
    grep -qF -- "$option" <<< "$readme" || fail "README.txt does not explain $option"
done
for status in 0 1 2; do
    grep -qE "^ +$status +[a-z]" <<< "$readme" || fail "README.txt does not explain exit code $status"
done
grep -qF "$version" <<< "$readme" || fail "README.txt does not give the version $version"

step "torvane-number.exe runs from the unpacked folder"
out=$(cd "$folder" && wine torvane-number.exe --version 2>&1 | tr -d '\r' | sed -n 1p)
[ "$out" = "torvane-number (Torvane) $version" ] || fail "--version: $out"
out=$(cd "$folder" && printf 'alpha\r\n\r\nbeta\r\n' | wine torvane-number.exe --empty skip | od -c)
[ "$out" = "$(printf '1. alpha\r\n\r\n2. beta\r\n' | od -c)" ] || fail "numbered: $out"

echo "windows zip: $(basename "$zip") holds ${expected[*]} as it should"
