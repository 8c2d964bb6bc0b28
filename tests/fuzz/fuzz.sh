#!/usr/bin/env bash
# Fuzzes the targets of a KARVEX_FUZZ build for a while each, from their
# corpus and seeds (seeds.txt), several at a time. Exit 1 when any target found
# something; its reproducer is kept in OUT/<target>/ and named in the output.
#
#   tests/fuzz/fuzz.sh BUILD_DIR SECONDS [OUT] [TARGET...]
#
# New inputs that add coverage go to OUT/<target>/corpus (default OUT: a fresh
# temporary folder), never into the source tree. KARVEX_FUZZ_JOBS sets how many
# targets run at once (default: the processor count, at most 4).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
src="$(cd "$here/../.." && pwd)"
build="$(cd "${1:?build folder}" && pwd)"
seconds="${2:?seconds per target}"
out="${3:-$(mktemp -d "${TMPDIR:-/tmp}/karvex-fuzz-run-XXXXXX")}"
shift 3 2>/dev/null || shift $#
mkdir -p "$out"
jobs="${KARVEX_FUZZ_JOBS:-$(nproc)}"
[ "$jobs" -gt 4 ] && jobs=4

run_one() {
    local name="$1"; shift
    local dir="$out/$name"
    mkdir -p "$dir/corpus"
    local seeds=("$src/tests/fuzz/corpus/$name")
    for s in "$@"; do seeds+=("$src/$s"); done
    (cd "$dir" && "$build/bin/karvex-fuzz-$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -max_len=16384 -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" "${seeds[@]}" >"$dir/log" 2>&1)
    local rc=$?
    local runs
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/log" | grep -o '[0-9]*$')"
    if [ $rc -eq 0 ]; then
        echo "fuzz $name: ${runs:-?} runs in ${seconds} s, no finding"
    else
        echo "fuzz $name: FINDING after ${runs:-?} runs (exit $rc); log $dir/log"
        ls "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-* 2>/dev/null | sed 's/^/  reproducer /'
        grep -m3 -E "ERROR|karvex fuzz|runtime error" "$dir/log" | sed 's/^/  /'
    fi
    return $rc
}

passed=0
failed=0
pids=()
reap() { if wait "$1"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi; }
while read -r name rest; do
    case "$name" in ''|\#*) continue ;; esac
    if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
    # shellcheck disable=SC2086
    run_one "$name" $rest &
    pids+=($!)
    if [ ${#pids[@]} -ge "$jobs" ]; then
        reap "${pids[0]}"
        pids=("${pids[@]:1}")
    fi
done <"$here/seeds.txt"
for p in "${pids[@]}"; do reap "$p"; done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
