#!/usr/bin/env bash
# Checks a manual page: groff and man find nothing to warn about, its name line reads for whatis,
# and, given the program, its OPTIONS section names every option that the program's --help lists.
# Usage: man_page_check.sh PATH-TO-PROGRAM|- PATH-TO-PAGE
set -euo pipefail

program=$1
page=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 > /dev/null) \
    || fail "man could not format $page"
[ -z "$warnings" ] || fail "warnings while formatting: $warnings"

lexgrog "$page" | grep -q '" *[^ ]\+ - ' || fail "no name line: $(lexgrog "$page" 2>&1)"
if [ "$program" = - ]; then
    echo "manual page: no warnings"
    exit 0
fi

rendered=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$page" 2> /dev/null | col -b)
options_section=$(printf '%s\n' "$rendered" | sed -n '/^OPTIONS$/,/^[A-Z][A-Z ]*$/p')
[ -n "$options_section" ] || fail "no OPTIONS section"

listed=$("$program" --help | sed -n 's/^ \{1,8\}\(-[-A-Za-z0-9]*\).*/\1/p')
[ -n "$listed" ] || fail "--help lists no options"
for option in $listed; do
    printf '%s\n' "$options_section" | grep -qE "^ +$option( |,|$)" \
        || fail "the OPTIONS section does not name $option"
done
echo "manual page: $(echo $listed | wc -w) options, all named; no warnings"
