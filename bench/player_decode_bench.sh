#!/usr/bin/env bash
# The preview engine's decode rate against FFmpeg's own, on the same 1080p clip in the
# same run: the engine's reader and decoder threads with pacing off, until the end of the
# stream, against `ffmpeg -i clip -f null -`, in 2D (goal: at least 0.9 of ffmpeg's rate)
# and in each 3D view (2D, red-cyan, side by side, depth map: the depth work runs on the
# decoder thread, so these rates are what the preview can show; real time is the clip's
# 25 pictures a second). Prints every rate and its ratio to ffmpeg's. Reports only; never
# fails on a slow result.
#
# Then real time: a 1080p 30 fps clip at a camera's bit rate, played at its own rate in each
# view as the preview window lays it out at its opening size, and a 1080p 30 fps clip of
# per-picture noise at 70 Mbit/s whose decoding alone takes half of two cores. Prints the
# pictures that came more than a frame period late (goal: at most 1 %). The window's own
# drawing is not in these figures; the closing notes give those of the application.
#
# Environment: KALO_BUILD_DIR (default build), BENCH_SECONDS (clip length, default 10),
# BENCH_ROUNDS (alternating rounds, the best of each is compared; default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${KALO_BUILD_DIR:-build}
bench="$build_dir/bin/kalo-player-decode-bench"
seconds=${BENCH_SECONDS:-10}
rounds=${BENCH_ROUNDS:-3}
[ -x "$bench" ] || { echo "player_decode_bench: $bench not found; build first (tools/build.sh)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "player_decode_bench: making a ${seconds} s 1920x1080 clip..."
ffmpeg -nostdin -v error -y \
  -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=$seconds,noise=alls=6:allf=t" \
  -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -movflags +faststart "$work/in.mp4"
frames=$(ffprobe -v error -select_streams v -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$work/in.mp4")

views="2d anaglyph sbs depth"
best_ffmpeg=""
declare -A best_engine engine_frames
for round in $(seq 1 "$rounds"); do
  start=$(date +%s.%N)
  ffmpeg -nostdin -v error -i "$work/in.mp4" -f null -
  end=$(date +%s.%N)
  wall=$(awk -v a="$start" -v b="$end" 'BEGIN{printf "%.3f", b-a}')
  echo "round $round: ffmpeg -f null   ${wall} s"
  if [ -z "$best_ffmpeg" ] || awk -v a="$wall" -v b="$best_ffmpeg" 'BEGIN{exit !(a<b)}'; then best_ffmpeg=$wall; fi

  for view in $views; do
    # The engine's library brings the application's process-wide settings with it; keep
    # their profile file out of the user's own folder.
    line=$(XDG_DATA_HOME="$work" "$bench" "$work/in.mp4" 1 "$view" | grep '^view=')
    wall=$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$line")
    engine_frames[$view]=$(sed -n 's/.*frames=\([0-9]*\).*/\1/p' <<<"$line")
    printf 'round %s: preview engine %-8s %s s  (%s)\n' "$round" "$view" "$wall" "$line"
    best=${best_engine[$view]:-}
    if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN{exit !(a<b)}'; then best_engine[$view]=$wall; fi
  done
done

echo
echo "clip: ${seconds} s, ${frames} frames, 1920x1080 H.264, $(nproc) cores"
awk -v f="$frames" -v t="$best_ffmpeg" 'BEGIN{printf "ffmpeg -f null:          %6.1f frames/s (best of rounds)\n", f/t}'
for view in $views; do
  [ "${engine_frames[$view]}" = "$frames" ] || echo "warning: the engine showed ${engine_frames[$view]} of $frames frames in $view"
  awk -v f="$frames" -v t="${best_engine[$view]}" -v p="$best_ffmpeg" -v v="$view" \
    'BEGIN{printf "preview engine %-8s %6.1f frames/s, %.3f of ffmpeg'"'"'s rate\n", v, f/t, p/t}'
done
echo "goal: 2d at least 0.9 of ffmpeg's rate; every view at least the clip's 25 frames/s"

echo
echo "real time: 10 s clips of 1920x1080 at 30 frames/s, played at their rate"
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=10,noise=alls=2:allf=t" \
  -c:v libx264 -preset medium -crf 20 -pix_fmt yuv420p "$work/camera30.mp4"
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=10,noise=alls=6:allf=t" \
  -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p "$work/noise30.mp4"
for clip in camera30 noise30; do
  rate=$(ffprobe -v error -show_entries format=bit_rate -of csv=p=0 "$work/$clip.mp4")
  for view in $views; do
    line=$(XDG_DATA_HOME="$work" "$bench" "$work/$clip.mp4" 1 "$view" paced | grep '^view=')
    late=$(sed -n 's/.* late=\([0-9]*\) of=\([0-9]*\).*/\1 \2/p' <<<"$line")
    awk -v c="$clip" -v r="$rate" -v v="$view" -v l="${late% *}" -v n="${late#* }" \
      'BEGIN{printf "%-9s %5.1f Mbit/s  %-8s late %3d of %3d pictures (%.1f %%)\n", c, r/1e6, v, l, n, n ? 100*l/n : 0}'
  done
done
echo "goal: at most 1 % late in every view"
