#!/usr/bin/env bash
# Runs the tests that a busy machine could upset (end to end, stop, seek, thumbnail,
# preview) ROUNDS times while both cores are kept busy by other work, and prints
# "N passed, M failed" per group. For developers: run it after changing anything that
# waits, times or stops (threads, queues, the converter's stop path, the end-to-end
# fixture). It does not build; run tools/build.sh (or tools/test.sh) first.
#   tools/soak-tests.sh [ROUNDS]      (default 5; KALO_SOAK_GROUPS="stop seek" picks groups)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
build_dir=${KALO_BUILD_DIR:-build}
if [ ! -x "$build_dir/bin/kalo-depth" ]; then
  echo "soak: no build in $build_dir; run tools/build.sh first" >&2
  exit 2
fi

# CTest names (Suite.Test) of each group.
declare -A group_regex=(
  [end-to-end]='^(ConverterRoad|ConverterFailure|DesktopInstall|MenuAndAbout|StopAndQuit|StandInDialog|EverySource)\.'
  [stop]='^(Stop|ConversionJob)\.'
  [seek]='SeekRace'
  [thumbnail]='Thumbnail'
  [preview]='^(Playback|PlaybackInWindow|PreviewWindow|Controls|OpenSource|Pacing|Views)\.'
)
groups=(${KALO_SOAK_GROUPS:-end-to-end stop seek thumbnail preview})

# Other work on every core: the same priority as the tests, so the scheduler shares fairly.
load_pids=()
# Called again by the exit trap: a second call finds nothing to stop and must not fail.
stop_load() {
  if [ "${#load_pids[@]}" -gt 0 ]; then kill "${load_pids[@]}" 2>/dev/null || true; fi
  load_pids=()
  wait 2>/dev/null || true
}
trap stop_load EXIT
for _ in $(seq "$(nproc)"); do
  sh -c 'while :; do :; done' &
  load_pids+=("$!")
done

log_dir=$(mktemp -d "${TMPDIR:-/tmp}/kalo-soak.XXXXXX")
summary=()
any_failed=0
for group in "${groups[@]}"; do
  regex=${group_regex[$group]:-}
  if [ -z "$regex" ]; then
    echo "soak: unknown group '$group' (known: ${!group_regex[*]})" >&2
    exit 2
  fi
  passed=0 failed=0
  for round in $(seq "$rounds"); do
    log=$log_dir/$group-$round.txt
    # -j2 as the test command runs them: the tests of a group meet each other too.
    xvfb-run -a -s "-screen 0 1920x1080x24" \
      ctest --test-dir "$build_dir" -R "$regex" -j2 --output-on-failure >"$log" 2>&1 || true
    total=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\2/p' "$log" | tail -n1)
    bad=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\1/p' "$log" | tail -n1)
    if [ -z "$total" ] || [ "$total" -eq 0 ]; then
      echo "soak: group '$group' ran no test (see $log)" >&2
      exit 2
    fi
    passed=$((passed + total - bad))
    failed=$((failed + bad))
    echo "soak: $group round $round: $((total - bad)) of $total passed"
    [ "$bad" -eq 0 ] || grep -E '^\s+[0-9]+ - ' "$log" | sed 's/^/soak:   failed /' || true
  done
  summary+=("$group: $passed passed, $failed failed")
  [ "$failed" -eq 0 ] || any_failed=1
done
stop_load
echo "soak: logs in $log_dir"
printf '%s\n' "${summary[@]}"
exit "$any_failed"
