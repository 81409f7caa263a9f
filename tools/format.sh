#!/usr/bin/env bash
# Formats every C++ file of the tree in place by .clang-format (clang-format 14).
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT=${CLANG_FORMAT:-clang-format-14}
git ls-files -z '*.cpp' '*.h' | xargs -0 "$CLANG_FORMAT" -i --style=file
