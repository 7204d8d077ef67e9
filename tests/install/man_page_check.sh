#!/usr/bin/env bash
# Checks a manual page: groff and man find nothing to warn about, its name line reads for whatis,
# it has a SEE ALSO section, and, given the program, its OPTIONS section names every option that
# the program's --help lists and every example in its EXAMPLES section writes what the page shows.
# An example is a block of no-fill text (.nf ... .fi): the command after "$ ", then its output.
# Usage: man_page_check.sh PATH-TO-PROGRAM|- PATH-TO-PAGE
set -euo pipefail

program=$1
page=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 > /dev/null) \
    || fail "man could not format $page"
[ -z "$warnings" ] || fail "warnings while formatting: $warnings"

# Each output is read whole before it is searched: a grep -q that stops early would make the
# writer fail under pipefail.
name_line=$(lexgrog "$page" 2>&1) || fail "no name line: $name_line"
grep -q '" *[^ ]\+ - ' <<< "$name_line" || fail "no name line: $name_line"
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$page" 2> /dev/null | col -b)
grep -qx 'SEE ALSO' <<< "$rendered" || fail "no SEE ALSO section"
if [ "$program" = - ]; then
    echo "manual page: no warnings"
    exit 0
fi

options_section=$(sed -n '/^OPTIONS$/,/^[A-Z][A-Z ]*$/p' <<< "$rendered")
[ -n "$options_section" ] || fail "no OPTIONS section"

listed=$("$program" --help | sed -n 's/^ \{1,8\}\(-[-A-Za-z0-9]*\).*/\1/p')
[ -n "$listed" ] || fail "--help lists no options"
for option in $listed; do
    grep -qE "^ +$option( |,|$)" <<< "$options_section" \
        || fail "the OPTIONS section does not name $option"
done
# The examples, run with the program found under its own name.
unescape() { perl -pe 's/\\([e&-])/$1 eq "e" ? "\\" : $1 eq "-" ? "-" : ""/ge'; }
export PATH="$(cd "$(dirname "$program")" && pwd):$PATH"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
examples=0
check_example() {
    local command=${block[0]:-}
    [ "${command:0:2}" = '$ ' ] || fail "an example does not start with '\$ ': ${block[*]}"
    command=${command:2}
    local expected actual
    expected=$(printf '%s\n' "${block[@]:1}")
    actual=$(cd "$scratch" && bash -c "$command" 2>&1) || fail "the example failed: $command"
    [ "$actual" = "$expected" ] \
        || fail "the example '$command' writes '$actual', the page shows '$expected'"
    examples=$((examples + 1))
}
in_example=0
block=()
while IFS= read -r line; do
    case "$line" in
    .nf) in_example=1; block=() ;;
    .fi) in_example=0; check_example ;;
    *) [ $in_example -eq 0 ] || block+=("$line") ;;
    esac
done < <(sed -n '/^\.SH EXAMPLES/,/^\.SH /p' "$page" | unescape)
[ $examples -gt 0 ] || fail "no example in an EXAMPLES section"

echo "manual page: $(echo $listed | wc -w) options, all named; $examples examples as shown;" \
    "no warnings"
