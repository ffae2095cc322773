#!/usr/bin/env bash
# Keeps the style from drifting: clang-format (.clang-format) and clang-tidy (.clang-tidy)
# in check mode. Exits non-zero on any file that formatting would change and on any
# clang-tidy finding.
#   tools/lint.sh                  every tracked C++ file
#   tools/lint.sh --changed BASE   the C++ files changed since commit BASE (and not deleted)
#   tools/lint.sh --fix            format the files in place (clang-tidy still only reports)
# clang-tidy reads the compile commands of build/ (KALO_BUILD_DIR), configured here when
# missing; files that build only for Windows (platform/win32/) are formatted, not tidied.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${KALO_BUILD_DIR:-build}
mode=check
base=""
while [ $# -gt 0 ]; do
  case "$1" in
    --changed) base=${2:?"--changed needs a commit"}; shift 2 ;;
    --fix) mode=fix; shift ;;
    *) echo "lint: unknown argument '$1' (known: --changed BASE, --fix)" >&2; exit 2 ;;
  esac
done
for tool in clang-format clang-tidy; do
  command -v "$tool" >/dev/null || { echo "lint: $tool is missing; run tools/setup.sh" >&2; exit 2; }
done

if [ -n "$base" ]; then
  mapfile -t files < <(git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h')
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
fi
if [ "${#files[@]}" -eq 0 ]; then
  echo "lint: no C++ files to check"
  exit 0
fi

failed=0
if [ "$mode" = fix ]; then
  clang-format -i --style=file "${files[@]}"
else
  # One line per file that formatting would change, then the changes themselves.
  unformatted=()
  for file in "${files[@]}"; do
    clang-format --style=file --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
  done
  if [ "${#unformatted[@]}" -gt 0 ]; then
    failed=1
    printf 'lint: not formatted: %s\n' "${unformatted[@]}"
    for file in "${unformatted[@]}"; do clang-format --style=file "$file" | diff -u "$file" - || true; done | head -n 200
  fi
fi

# clang-tidy needs the compile commands; only the files compiled on this OS have them.
[ -f "$build_dir/compile_commands.json" ] || cmake -S . -B "$build_dir" >/dev/null
mapfile -t compiled < <(python3 - "$build_dir/compile_commands.json" "${files[@]}" <<'EOF'
import json, os, sys
known = {os.path.realpath(entry["file"]) for entry in json.load(open(sys.argv[1]))}
for name in sys.argv[2:]:
    if name.endswith(".cpp") and os.path.realpath(name) in known:
        print(name)
EOF
)
if [ "${#compiled[@]}" -gt 0 ]; then
  report=$(mktemp)
  trap 'rm -f "$report"' EXIT
  # Headers are checked through the files that include them (HeaderFilterRegex).
  printf '%s\0' "${compiled[@]}" |
    xargs -0 -n 4 -P "$(nproc)" clang-tidy -p "$build_dir" --quiet 2>/dev/null >"$report" || true
  if grep -q 'warning:\|error:' "$report"; then
    failed=1
    grep -A3 'warning:\|error:' "$report" | head -n 300
    echo "lint: clang-tidy: $(grep -c 'warning:\|error:' "$report") findings"
  fi
fi

if [ "$failed" -ne 0 ]; then
  echo "lint: failed (tools/lint.sh --fix formats; clang-tidy findings are fixed by hand)"
  exit 1
fi
echo "lint: ${#files[@]} files formatted, ${#compiled[@]} checked by clang-tidy: clean"
