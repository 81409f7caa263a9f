#!/usr/bin/env bash
# Lists every C++ file of the tree that .clang-format would change and exits 1 when
# there is one; 0 when the tree is formatted. tools/format.sh mends them.
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$CLANG_FORMAT" >/dev/null; then
  echo "check-format: $CLANG_FORMAT not found" >&2
  exit 2
fi
unformatted=0
while IFS= read -r -d '' file; do
  if ! "$CLANG_FORMAT" --style=file --dry-run -Werror "$file" >/dev/null 2>&1; then
    echo "$file"
    unformatted=1
  fi
done < <(git ls-files -z '*.cpp' '*.h')
if [ "$unformatted" -ne 0 ]; then
  echo "check-format: the files above are not formatted (tools/format.sh formats them)" >&2
fi
exit "$unformatted"
