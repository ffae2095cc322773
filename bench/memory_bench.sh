#!/usr/bin/env bash
# A long film in steady memory: kalo-depth converts a BENCH_MINUTES-long 1080p clip (default
# 10) as the application runs it, and its resident memory is sampled every BENCH_EVERY
# seconds (default 5) from /proc. Prints the samples, the peak, and the growth from the end
# of the first minute to the end of the run (goal: flat, no more than 5 %). The converter's
# status lines go through kalo-time-left-probe, which polls them as the converter screen
# does and prints how far the screen's time-left estimate was from the real remaining time
# after the first 5 % (goal: within 20 %). The clip is a
# few seconds of grainy 1080p video repeated packet for packet, so making it takes seconds.
# Reports only; never fails.
#
# Environment: KALO_BUILD_DIR (default build), BENCH_MINUTES, BENCH_EVERY.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${KALO_BUILD_DIR:-build}
kalo="$build_dir/bin/kalo-depth"
minutes=${BENCH_MINUTES:-10}
every=${BENCH_EVERY:-5}
probe="$build_dir/bin/kalo-time-left-probe"
for program in "$kalo" "$probe"; do
  [ -x "$program" ] || { echo "memory_bench: $program not found; build first (tools/build.sh)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
pid=0

echo "memory_bench: making a ${minutes}-minute 1920x1080 clip..."
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=10,noise=alls=6:allf=t" \
  -f lavfi -i "sine=frequency=440:duration=10" -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p -c:a aac \
  "$work/piece.mp4"
ffmpeg -nostdin -v error -y -stream_loop $((minutes * 6 - 1)) -i "$work/piece.mp4" -c copy "$work/in.mp4"

"$kalo" -hide_banner -i "$work/in.mp4" -vf depth=outputmode=sbs:dl=25:fit=1920x1080,scale=1920:1080 \
  -c:v libx264 -profile:v baseline -b:v 10M -y "$work/out.mp4" \
  2> >(tee "$work/err.txt" | "$probe" $((minutes * 60 * 25)) >"$work/time_left.txt") &
pid=$!
start=$SECONDS
samples=()
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/{print $2}' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$rss" ] && samples+=("$((SECONDS - start)) $rss") && printf 'memory_bench: %4d s  %7d kB\n' "$((SECONDS - start))" "$rss"
  sleep "$every"
done
wait "$pid" || true
elapsed=$((SECONDS - start))
printf '%s\n' "${samples[@]}" | awk -v total="$elapsed" '
  { t[NR] = $1; r[NR] = $2; if ($2 > peak) peak = $2 }
  END {
    for (i = 1; i <= NR; ++i) if (t[i] >= 60) { first = r[i]; break }
    last = r[NR]
    printf "memory_bench: %d samples over %d s; peak %d kB; after the first minute %d kB, at the end %d kB: growth %.1f %% (goal at most 5 %%)\n",
           NR, total, peak, first, last, (first > 0 ? 100 * (last - first) / first : 0)
  }'
# The probe ends when the converter's output closes, just after the converter.
for _ in $(seq 50); do grep -q '^time_left: .*polls' "$work/time_left.txt" 2>/dev/null && break; sleep 0.1; done
cat "$work/time_left.txt"
tail -c 300 "$work/err.txt" | tr '\r' '\n' | tail -n 2
