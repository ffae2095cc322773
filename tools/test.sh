#!/usr/bin/env bash
# Sets up a fresh machine, builds, checks formatting and clang-tidy (tools/lint.sh), and runs
# every test (windows under a virtual X display),
# then the Windows build under Wine (tools/windows-test.sh; KALO_SKIP_WINDOWS=1 leaves it
# out), then the threaded code and the parsers again under the sanitizers (tools/sanitize.sh)
# and the fuzz targets for a bounded time (tools/fuzz.sh); KALO_SKIP_SANITIZERS=1 leaves
# those two out.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each stage says how long it took, so a slow stage shows in any run's log.
stage_started=$SECONDS
stage_done() { echo "test: $1 took $((SECONDS - stage_started)) s"; stage_started=$SECONDS; }
tools/setup.sh
stage_done "setup"
tools/build.sh
stage_done "build"
# Style and the faults clang-tidy finds fail the run like a failing test; a developer runs
# tools/lint.sh --changed BASE before pushing, which takes seconds.
tools/lint.sh
stage_done "lint"
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir build --output-on-failure --no-tests=error -j2
stage_done "CTest"
# The Windows build, cross-compiled and run under Wine (tools/windows-test.sh), where the
# cross tools are present; KALO_SKIP_WINDOWS=1 leaves it out.
if [ "${KALO_SKIP_WINDOWS:-0}" != 1 ]; then
  if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null; then
    tools/windows-test.sh
    stage_done "Windows stage"
  else
    echo "test: the mingw-w64 cross compiler or Wine is missing: Windows stage left out"
  fi
fi
if [ "${KALO_SKIP_SANITIZERS:-0}" != 1 ]; then
  tools/sanitize.sh
  stage_done "sanitizers"
  # From a fixed seed: the same inputs every run, so the test command's answer does not
  # depend on luck. Exploring afresh is tools/fuzz.sh on its own.
  KALO_FUZZ_SEED=${KALO_FUZZ_SEED:-1} tools/fuzz.sh
  stage_done "fuzzing"
fi
