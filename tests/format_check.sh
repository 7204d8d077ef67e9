#!/usr/bin/env bash
# Every C++ source the repository tracks is laid out as .clang-format says.
# Usage: format_check.sh SOURCE_DIR CLANG_FORMAT
set -euo pipefail
cd "$1"
# Third-party code keeps the layout it was released in.
mapfile -t files < <(git ls-files '*.cpp' '*.h' ':!third_party')
"$2" --dry-run --Werror "${files[@]}"
echo "${#files[@]} files formatted as .clang-format says"
