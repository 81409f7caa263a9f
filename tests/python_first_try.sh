#!/usr/bin/env bash
# The README's first Python lines as a new user meets them: a fresh clone, another
# python3 first on PATH (one without the module's packages, as a per-user
# installation may be), `make python`, then the README's Python block run through
# tools/zan-python in build/session.
#
#   tests/python_first_try.sh SOURCE_DIR
set -euo pipefail

source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if ! git -C "$source_dir" rev-parse --git-dir > /dev/null 2>&1; then
  echo "python_first_try: $source_dir is no git checkout to clone" >&2
  exit 1
fi
git clone --quiet "$source_dir" "$work/zan"

mkdir "$work/bin"
cat > "$work/bin/python3" <<'PY'
#!/bin/sh
echo "python3: not the interpreter ZAN's module was built for" >&2
exit 3
PY
chmod +x "$work/bin/python3"
export PATH="$work/bin:$PATH"
unset PYTHONPATH

readme="$work/zan/README.md"
# The lines the README gives, so that they and this test stay the same.
for line in "make python" "cd build/session" "../../tools/zan-python"; do
  if ! grep -q "^    $line" "$readme"; then
    echo "python_first_try: the README no longer says '$line'" >&2
    exit 1
  fi
done
# The first Python block of the README.
awk '/^```python$/ { inside = 1; next } inside && /^```$/ { exit } inside { print }' "$readme" > "$work/first.py"
[ -s "$work/first.py" ] || { echo "python_first_try: no Python block in the README" >&2; exit 1; }

cd "$work/zan"
if ! make python JOBS="$(( $(nproc) > 4 ? $(nproc) / 2 : 2 ))" > "$work/make.log" 2>&1; then
  tail -n 40 "$work/make.log" >&2
  exit 1
fi
cd build/session
../../tools/zan-python "$work/first.py"
# What the block does last: the curve saved as the program saves it.
[ -s revers.sim ] || { echo "python_first_try: revers.sim was not written" >&2; exit 1; }
# The first python3 on PATH is still the other one, which cannot run the block.
if python3 "$work/first.py" 2> /dev/null; then
  echo "python_first_try: the other python3 ran the block" >&2
  exit 1
fi
echo "python_first_try: the README's first Python lines ran in a fresh clone"
