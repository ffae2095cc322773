#!/usr/bin/env bash
# kalo-depth as the application runs it, against FFmpeg doing the encoder's part of the same
# job, in the same run, for each output row (default: 1920x1080 and 3840x2160 at 10 Mb/s):
#   kalo-depth -i in -vf depth=outputmode=sbs:dl=25:fit=WxH,scale=W:H -c:v libx264 -profile:v baseline -b:v R out
#   control:   ffmpeg -i in -filter_complex "scale=W/2:H,split,hstack" -c:v libx264 -preset P -profile:v baseline -b:v R
#   plain:     ffmpeg -i in -vf scale=W:H -c:v libx264 -preset P -profile:v baseline -b:v R
# P is the preset kalo-depth chose for the row (its "Output:" line says which), so the
# control encodes a side-by-side picture of the same size with the same effort: what
# kalo-depth costs beyond it is our own work (fit, colour, depth, synthesis, queues).
# Prints per row: pictures per second of each (goal for kalo-depth on 2 cores: 25 at 1080p
# 10M, 8 at 2160p), the ratios to the control, our own CPU per picture (kalo-depth's CPU
# less the control's, and depth + synthesis as kalo-depth's -benchmark measures them; at 25
# pictures a second two cores give 80 ms a picture), and kalo-depth's per-stage lines.
# Side by side in each round, kalo-depth writing closed pieces (what it always does, so an
# interrupted run continues; BENCH_PIECE_SECONDS per piece, default 2 so the short clip has
# several joins, which overstates their cost against the default minute) against one file
# written directly (-piece_seconds 0): the cost of the pieces, their join included.
# Reports only; never fails on a slow result.
#
# Environment: KALO_BUILD_DIR (default build), BENCH_SECONDS (clip length, default 8),
# BENCH_ROUNDS (alternating rounds; the best of each command is compared; default 2),
# BENCH_ROWS (default "1920:1080:10M 3840:2160:10M"), BENCH_PIECE_SECONDS (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${KALO_BUILD_DIR:-build}
kalo="$build_dir/bin/kalo-depth"
seconds=${BENCH_SECONDS:-8}
rounds=${BENCH_ROUNDS:-2}
read -r -a rows <<<"${BENCH_ROWS:-1920:1080:10M 3840:2160:10M}"
piece_seconds=${BENCH_PIECE_SECONDS:-2}
[ -x "$kalo" ] || { echo "convert_bench: $kalo not found; build first (tools/build.sh)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Camera-like source: moving test pattern with light film grain (so the encoder works as
# hard as on real footage), a tone, H.264 + AAC in MP4, 1080p as most sources are.
echo "convert_bench: making a ${seconds} s 1920x1080 clip..."
ffmpeg -nostdin -v error -y \
  -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=$seconds,noise=alls=6:allf=t" \
  -f lavfi -i "sine=frequency=440:duration=$seconds" \
  -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -c:a aac -movflags +faststart "$work/in.mp4"
frames=$(ffprobe -v error -select_streams v -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$work/in.mp4")

TIMEFORMAT='%R %U %S'
declare -A best_wall best_cpu last_wall last_cpu
measure() {  # measure NAME COMMAND...: prints and keeps the best wall and CPU (user+system) time
  local name=$1 wall user sys cpu
  shift
  read -r wall user sys < <({ time "$@" >/dev/null 2>"$work/last.err"; } 2>&1)
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN{printf "%.3f", u+s}')
  printf "round %d: %-22s wall %8.3f s   cpu %8.3f s\n" "$round" "$name" "$wall" "$cpu"
  last_wall[$name]=$wall
  last_cpu[$name]=$cpu
  if [ -z "${best_wall[$name]:-}" ] || awk -v a="$wall" -v b="${best_wall[$name]}" 'BEGIN{exit !(a<b)}'; then
    best_wall[$name]=$wall
  fi
  if [ -z "${best_cpu[$name]:-}" ] || awk -v a="$cpu" -v b="${best_cpu[$name]}" 'BEGIN{exit !(a<b)}'; then
    best_cpu[$name]=$cpu
  fi
}
median() { printf "%s\n" "$@" | sort -g | awk '{v[NR]=$1} END{printf "%.3f", (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
fps() { awk -v f="$frames" -v w="$1" 'BEGIN{printf "%.1f", f/w}'; }

summary=()
for row in "${rows[@]}"; do
  IFS=: read -r width height rate <<<"$row"
  k="kalo-depth $width"
  c="control $width"
  p="plain $width"
  o="one run $width"
  wall_ratios=()
  cpu_ratios=()
  piece_wall_ratios=()
  piece_cpu_ratios=()
  stages=""
  preset=""
  for round in $(seq 1 "$rounds"); do
    measure "$k" "$kalo" -hide_banner -nostats -benchmark -i "$work/in.mp4" \
      -vf "depth=outputmode=sbs:dl=25:fit=${width}x${height},scale=$width:$height" \
      -c:v libx264 -profile:v baseline -b:v "$rate" -piece_seconds "$piece_seconds" -y "$work/sbs.mp4"
    preset=$(sed -n 's/.*, preset \([a-z]*\).*/\1/p' "$work/last.err" | head -1)
    stages=$(grep '^bench: ' "$work/last.err" || true)
    measure "$c" ffmpeg -nostdin -v error -y -i "$work/in.mp4" \
      -filter_complex "scale=$((width / 2)):$height,split[a][b];[a][b]hstack" \
      -c:v libx264 -preset "$preset" -profile:v baseline -b:v "$rate" "$work/control.mp4"
    measure "$p" ffmpeg -nostdin -v error -y -i "$work/in.mp4" \
      -vf "scale=$width:$height" -c:v libx264 -preset "$preset" -profile:v baseline -b:v "$rate" "$work/plain.mp4"
    measure "$o" "$kalo" -hide_banner -nostats -i "$work/in.mp4" \
      -vf "depth=outputmode=sbs:dl=25:fit=${width}x${height},scale=$width:$height" \
      -c:v libx264 -profile:v baseline -b:v "$rate" -piece_seconds 0 -y "$work/one.mp4"
    # Ratios within a round compare runs made seconds apart, under the same load.
    piece_wall_ratios+=("$(awk -v a="${last_wall[$k]}" -v b="${last_wall[$o]}" 'BEGIN{print a/b}')")
    piece_cpu_ratios+=("$(awk -v a="${last_cpu[$k]}" -v b="${last_cpu[$o]}" 'BEGIN{print a/b}')")
    wall_ratios+=("$(awk -v a="${last_wall[$k]}" -v b="${last_wall[$c]}" 'BEGIN{print a/b}')")
    cpu_ratios+=("$(awk -v a="${last_cpu[$k]}" -v b="${last_cpu[$c]}" 'BEGIN{print a/b}')")
  done
  depth_ms=$(sed -n 's/.*depth=\([0-9.]*\)ms.*/\1/p' <<<"$stages")
  synth_ms=$(sed -n 's/.*synthesis=\([0-9.]*\)ms.*/\1/p' <<<"$stages")
  own_ms=$(awk -v a="${best_cpu[$k]}" -v b="${best_cpu[$c]}" -v f="$frames" 'BEGIN{printf "%.1f", (a-b)*1000/f}')
  echo
  echo "row ${width}x${height} $rate, preset $preset (kalo-depth's default for the row), ${frames} pictures, $(nproc) cores, best of $rounds"
  echo "  kalo-depth:  $(fps "${best_wall[$k]}") pictures/s   wall ${best_wall[$k]} s   cpu ${best_cpu[$k]} s"
  echo "  control:     $(fps "${best_wall[$c]}") pictures/s   (ffmpeg encoding the same side-by-side picture, same preset)"
  echo "  plain:       $(fps "${best_wall[$p]}") pictures/s   (ffmpeg transcoding to the same size, same preset)"
  echo "  ratio kalo-depth / control, median of the rounds: wall $(median "${wall_ratios[@]}")   cpu $(median "${cpu_ratios[@]}")"
  echo "  pieces of ${piece_seconds} s / one run written directly, median of the rounds: wall $(median "${piece_wall_ratios[@]}")   cpu $(median "${piece_cpu_ratios[@]}")   (one run: $(fps "${best_wall[$o]}") pictures/s)"
  echo "  our own CPU per picture: ${own_ms} ms beyond the control; depth ${depth_ms} ms + synthesis ${synth_ms} ms (thread CPU)"
  sed 's/^/  /' <<<"$stages"
  summary+=("${width}x${height} $rate preset $preset: $(fps "${best_wall[$k]}") pictures/s, own CPU ${own_ms} ms/picture, pieces/one run wall $(median "${piece_wall_ratios[@]}")")
done
echo
printf 'convert_bench: %s\n' "${summary[@]}"
