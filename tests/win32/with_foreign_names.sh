#!/usr/bin/env bash
# Runs a command with TORVANE_FOREIGN_NAMES naming, as a Windows path, a folder of files that a
# Linux program made under names that are no UTF-8: the bytes of a lone surrogate (ED A0 80,
# ED BF BF) and a stray byte (FF). Wine lists such a name with U+FFFD where each such byte or
# sequence stood; the window must open and save the file under exactly the name it is given.
# Usage: with_foreign_names.sh COMMAND [ARGUMENTS...]
set -euo pipefail
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
python3 - "$folder" << 'PYTHON'
import os, sys
folder = os.fsencode(sys.argv[1])
for name, text in ((b"h\xed\xa0\x80.txt", b"high\r\n"), (b"l\xed\xbf\xbf.txt", b"low\r\n"),
                   (b"stray\xff.txt", b"stray\r\n")):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(text)
PYTHON
# Wine's drive Z: is the root of the Linux file system.
TORVANE_FOREIGN_NAMES="Z:${folder//\//\\}" "$@"
