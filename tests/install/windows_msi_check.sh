#!/usr/bin/env bash
# The Windows installer, read with msitools and run with wine's msiexec in the build's prefix:
# - its tables: the product, version, publisher, stable upgrade code, per-machine install, the
#   icon in the list of installed programs, the licence named, and an upgrade that replaces older
#   versions;
# - msiexec /i: the files in Program Files\Torvane (with Scintilla's licence once it is
#   vendored), the Start-menu shortcut (once the build has the window), one entry in the
#   installed programs with version, publisher and folder;
# - the same installer again, and this version over an older one: one copy, no error;
# - msiexec /x: nothing of the program left; the user's own %APPDATA%\Torvane\Torvane.ini stays.
# Usage: windows_msi_check.sh PATH-TO-MSI VERSION UPGRADE-CODE MAKE-MSI-SCRIPT CMAKE [ARGUMENT...]
#   CMAKE and the ARGUMENTs run MAKE-MSI-SCRIPT, which makes an installer of an older version.
set -euo pipefail
msi=$1
version=$2
upgrade_code=$3
make_msi=$4
shift 4
source "$(dirname "$0")/windows_support.sh"

# Every table as msidump writes it (tab-separated, three header lines), and the summary.
mkdir "$work/tables"
# It writes the binary columns (the icon) into the folder it runs in.
(cd "$work/tables" && msidump --directory . "$msi") > /dev/null 2>&1 || fail "msidump cannot read $msi"
msiinfo suminfo "$msi" > "$work/suminfo" || fail "msiinfo cannot read $msi"
table() { [ -f "$work/tables/$1.idt" ] && tr -d '\r' < "$work/tables/$1.idt" | tail -n +4; }
property() { table Property | awk -F '\t' -v p="$1" '$1 == p { print $2 }'; }
has_row() { table "$1" | grep -c "$2" > /dev/null; }
has_window=$(table File | grep -c $'\tTorvane\\.exe\t' || true)
step "the installer's tables"
[ "$(property ProductName)" = Torvane ] || fail "ProductName: $(property ProductName)"
[ "$(property ProductVersion)" = "$version" ] || fail "ProductVersion: $(property ProductVersion)"
[ "$(property Manufacturer)" = "The Torvane authors" ] || fail "Manufacturer: $(property Manufacturer)"
[ "$(property UpgradeCode)" = "{$upgrade_code}" ] || fail "UpgradeCode: $(property UpgradeCode)"
[ "$(property ALLUSERS)" = 1 ] || fail "not per machine: ALLUSERS=$(property ALLUSERS)"
[ "$(property ARPPRODUCTICON)" = Torvane.ico ] || fail "ARPPRODUCTICON: $(property ARPPRODUCTICON)"
[[ "$(property ARPCOMMENTS)" == *"MIT License"* ]] || fail "no licence: $(property ARPCOMMENTS)"
has_row Icon '^Torvane\.ico'$'\t' || fail "no icon in the Icon table: $(table Icon)"
grep -qx 'Template: x64;1033' "$work/suminfo" || fail "not an x64 package: $(cat "$work/suminfo")"
has_row Upgrade "^{$upgrade_code}"$'\t\t'"$version"$'\t' \
    || fail "no upgrade of older versions: $(table Upgrade)"
has_row InstallExecuteSequence '^RemoveExistingProducts'$'\t' || fail "older versions are not removed"
has_row Directory $'^INSTALLDIR\tProgramFiles64Folder\tTorvane$' \
    || fail "not into Program Files\\Torvane: $(table Directory)"
if [ "$has_window" -gt 0 ]; then
    has_row Shortcut $'^TorvaneShortcut\tProgramMenuFolder\tTorvane\t' \
        || fail "no Start-menu shortcut: $(table Shortcut)"
else
    echo "   (no Torvane.exe in this build: no shortcut to check yet)"
fi

program_files="$(windows_folder ProgramFiles)/Torvane"
# The Start menu of all users; wine puts the shortcuts of a per-machine install into the
# installing user's own Start menu instead.
shortcuts=("$(windows_folder ProgramData)/Microsoft/Windows/Start Menu/Programs/Torvane.lnk"
           "$(windows_folder APPDATA)/Microsoft/Windows/Start Menu/Programs/Torvane.lnk")
shortcuts_left() { for s in "${shortcuts[@]}"; do [ ! -e "$s" ] || echo "$s"; done; }
appdata=$(windows_folder APPDATA)
remove_installed_torvane
rm -rf "$program_files"

# The user's own settings, which no install or removal may touch.
mkdir -p "$appdata/Torvane"
printf '[Option]\r\nAfter=) \r\n' > "$appdata/Torvane/Torvane.ini"
cp "$appdata/Torvane/Torvane.ini" "$work/settings"

expect_installed() {
    local entries
    entries=$(installed_torvane)
    [ "$(printf '%s\n' "$entries" | grep -c .)" -eq 1 ] \
        || fail "$1: not one entry in the installed programs: '$entries'"
    IFS='|' read -r _ installed_version publisher location <<< "$entries"
    [ "$installed_version" = "$2" ] || fail "$1: version $installed_version listed, not $2"
    [ "$publisher" = "The Torvane authors" ] || fail "$1: publisher '$publisher'"
    [ "$(winepath -u "$location" 2> /dev/null | sed 's|/$||')" = "$program_files" ] \
        || fail "$1: folder '$location'"
    local expected=(LICENSE.txt README.txt torvane-number.exe)
    [ "$has_window" -eq 0 ] || expected+=(Torvane.exe)
    # The licence of the code of others the programs hold goes with them.
    expected+=(Scintilla-License.txt)
    [ "$(ls "$program_files" | sort)" = "$(printf '%s\n' "${expected[@]}" | sort)" ] \
        || fail "$1: Program Files\\Torvane holds: $(ls "$program_files")"
    out=$(wine "$program_files/torvane-number.exe" --version 2>&1 | tr -d '\r' | sed -n 1p)
    [ "$out" = "torvane-number (Torvane) $version" ] || fail "$1: the installed command says '$out'"
    if [ "$has_window" -gt 0 ]; then
        local found
        found=$(shortcuts_left)
        [ "$(printf '%s\n' "$found" | grep -c .)" -eq 1 ] \
            || fail "$1: not one shortcut in the Start menu: '$found'"
        strings "$found" | grep -c 'Program Files\\Torvane\\Torvane\.exe$' > /dev/null \
            || fail "$1: the shortcut does not start the installed Torvane.exe"
    fi
}

step "msiexec /i installs into Program Files\\Torvane"
msiexec_quiet /i "$msi" || fail "msiexec /i: $(cat "$work/msiexec.log")"
expect_installed "installed" "$version"

step "the same installer again: one copy, no error"
msiexec_quiet /i "$msi" || fail "msiexec /i a second time: $(cat "$work/msiexec.log")"
expect_installed "installed twice" "$version"

step "msiexec /x leaves nothing of the program"
msiexec_quiet /x "$msi" || fail "msiexec /x: $(cat "$work/msiexec.log")"
[ -z "$(installed_torvane)" ] || fail "still listed: $(installed_torvane)"
[ ! -e "$program_files" ] || fail "left in Program Files: $(ls -R "$program_files")"
[ -z "$(shortcuts_left)" ] || fail "left in the Start menu: $(shortcuts_left)"
wine reg query 'HKLM\Software\Torvane' > /dev/null 2>&1 && fail "HKLM\\Software\\Torvane is left"
cmp -s "$work/settings" "$appdata/Torvane/Torvane.ini" || fail "the user's Torvane.ini changed or went"

step "this version over an older one: the older is replaced"
older=0.0.1
"$@" -DTORVANE_MSI_VERSION=$older "-DTORVANE_MSI=$work/older/Torvane-$older.msi" -P "$make_msi" \
    > "$work/make-older.log" 2>&1 || fail "cannot make the older installer: $(cat "$work/make-older.log")"
msiexec_quiet /i "$work/older/Torvane-$older.msi" || fail "msiexec /i $older: $(cat "$work/msiexec.log")"
expect_installed "version $older" "$older"
msiexec_quiet /i "$msi" || fail "msiexec /i over $older: $(cat "$work/msiexec.log")"
expect_installed "$version over $older" "$version"

step "an older version over this one is refused and changes nothing"
if msiexec_quiet /i "$work/older/Torvane-$older.msi"; then
    fail "the older installer ran over the newer version"
fi
expect_installed "after the refused older installer" "$version"

msiexec_quiet /x "$msi" || fail "msiexec /x after the upgrade: $(cat "$work/msiexec.log")"
[ -z "$(installed_torvane)" ] && [ ! -e "$program_files" ] && [ -z "$(shortcuts_left)" ] \
    || fail "the upgraded copy is not removed whole"
cmp -s "$work/settings" "$appdata/Torvane/Torvane.ini" || fail "the user's Torvane.ini changed or went"
rm -rf "$appdata/Torvane"
echo "windows msi: installs, reinstalls, upgrades and removes cleanly"
