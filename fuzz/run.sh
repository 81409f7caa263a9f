#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the same number of seconds.
#
#   fuzz/run.sh BUILD_DIR SECONDS
#
# Each target fuzz_NAME starts from its working corpus BUILD_DIR/fuzz/corpus/NAME
# (kept between runs), the seeds that fuzz_seeds wrote to BUILD_DIR/fuzz/seeds/NAME
# and the files committed under fuzz/seeds/NAME, with the keyword dictionary. An
# input that crashes, trips a sanitizer, leaks, or takes longer than 10 s is saved
# as BUILD_DIR/fuzz/findings/NAME-* and the script fails once every target has run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
seconds=$2
bin=$build/fuzz
source_seeds=fuzz/seeds

rm -rf "$bin/seeds"
"$bin/fuzz_seeds" examples "$bin/seeds"
mkdir -p "$bin/findings"

failed=()
for target in "$bin"/fuzz_*; do
  name=${target##*/fuzz_}
  [ "$name" = seeds ] && continue
  corpus=$bin/corpus/$name
  mkdir -p "$corpus"
  dirs=("$corpus")
  [ -d "$bin/seeds/$name" ] && dirs+=("$bin/seeds/$name")
  [ -d "$source_seeds/$name" ] && dirs+=("$source_seeds/$name")
  # The instrument exports start from the import tests' own small fixtures.
  case $name in import*) dirs+=("tests/import/fixtures") ;; esac
  echo "fuzz: $name for ${seconds} s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -dict=fuzz/zan.dict -artifact_prefix="$bin/findings/$name-" \
      -print_final_stats=1 "${dirs[@]}" >"$bin/$name.log" 2>&1; then
    failed+=("$name")
    tail -n 40 "$bin/$name.log"
  else
    grep -E '^stat::number_of_executed_units|^#[0-9]+ *DONE' "$bin/$name.log" | tail -n 2 || true
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: findings in ${failed[*]} (inputs in $bin/findings)" >&2
  exit 1
fi
