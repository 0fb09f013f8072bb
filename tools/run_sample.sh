#!/usr/bin/env bash
# Makes a scratch directory with sample 1.10 data, runs zumgrade there, and shows the files
# before and after. Usage: tools/run_sample.sh [BUILD_DIRECTORY]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
run="$top/scratch/sample-run"

rm -rf "$run"
mkdir -p "$run"
"$build/tools/zumgrade-sample-data" --seed 7 --areas 40 --nodes 40 "$run"

list() { (cd "$run" && for f in *; do printf '    %-10s %8d bytes\n' "$f" "$(stat -c %s "$f")"; done); }

echo "Files before the run, in $run:"
list
echo
# Through a pipe the program does not take over the terminal's screen, so the listing above stays.
(cd "$run" && "$build/src/zumgrade/zumgrade" | cat; exit "${PIPESTATUS[0]}") && status=0 || status=$?
echo "zumgrade exited with status $status"
echo
echo "Files after the run:"
list
exit "$status"
