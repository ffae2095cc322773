#!/usr/bin/env bash
# Which libx264 preset should kalo-depth use when its command line names none?
#
# The application never passes -preset, so libx264's own default (medium) decides how much of
# a conversion's time goes to the encoder. This bench measures, for each of the application's
# six output rows (1920x1080 and 3840x2160 at 10, 6 and 3 Mb/s, baseline profile), how fast
# each preset encodes our side-by-side pictures and what quality it keeps at that bit rate,
# all in one run, so the default can be chosen from figures rather than habit.
#
# Steps:
#   1. Two 25 fps sources made from lavfi (nothing is downloaded), 1920x1080 as most of what
#      users bring (the 2160p rows are then upscaled, as the application does): a camera-like
#      clip (moving test pattern with film grain, as in convert_bench.sh) and a film-like
#      clip (smooth gradients, a moving subject, a fade in, a dark second half, a fade out,
#      light grain) -- the smooth and dark parts are where a cheaper preset shows first.
#   2. Per clip and output size, kalo-depth's own side-by-side picture is made ONCE:
#        kalo-depth -i CLIP -vf depth=outputmode=sbs:dl=25,scale=W:H -c:v libx264
#                   -profile:v high -preset ultrafast -b:v RATE -an -y inter.mkv
#      kalo-depth has no -qp/-crf (it takes -b:v only), so the intermediate is not lossless
#      but high-rate: about 6 bits per pixel (300M at 1080p, 1200M at 2160p). An ffmpeg
#      encode of the grainy clip with these settings keeps about 61 dB PSNR, far above the
#      40-50 dB of the rows compared here. It is decoded once to raw YUV so that the timed
#      encodes below spend nothing on decoding.
#   3. Each row and preset: plain ffmpeg encodes the raw pictures with the flags the
#      application gives kalo-depth (-c:v libx264 -profile:v baseline -b:v 10M) plus what
#      kalo-depth adds itself (frame-packing=3 for side by side, -threads 0), timed (wall
#      and CPU), then ffmpeg's ssim and psnr filters compare the result with the raw pictures.
#   4. Per clip and row a table: preset, pictures per second, speed relative to medium, CPU
#      seconds, bit rate reached, SSIM, SSIM minus medium's, PSNR. Per row the choice: the
#      first preset in BENCH_PRESETS order (fastest first) whose SSIM is at most 0.002 below
#      medium's on both clips. A summary closes: "choice: 1920x1080 10M -> veryfast".
#
# Reports only; never fails on a slow or poor result. Timings share the machine with whatever
# else runs: on a busy machine compare the CPU column rather than pictures per second.
# Reading the figures:
#   - libx264 reaches its average bit rate only over some seconds; with 1 s clips the slower
#     presets overshoot by up to half and the comparison is unfair. Check the kb/s column; 4 s
#     brings every preset within a few percent of the target.
#   - SSIM and PSNR reward fidelity, not what the eye sees: medium's adaptive quantisation and
#     psychovisual tuning keep grain and texture at the cost of a little SSIM, which the
#     fastest presets do not pay (ultrafast has no adaptive quantisation; psychovisual
#     rate-distortion works only from fast up). A preset passing the SSIM rule is a
#     candidate to look at on real footage, not a verdict.
#
# Run time on 2 cores (measured: one 1080p row with 4 s clips took about 2 minutes, a 2160p
# row costs about three times a 1080p one): the full default run (4 s, both sizes, three
# rates, six presets) takes about 20 to 25 minutes; BENCH_SIZES=1920x1080 about 6 minutes.
#
# Environment: KALO_BUILD_DIR (default build), BENCH_SECONDS (clip length, default 4),
# BENCH_SIZES (default "1920x1080 3840x2160"), BENCH_RATES (default "10M 6M 3M"),
# BENCH_PRESETS (fastest first, must include medium; default
# "ultrafast superfast veryfast faster fast medium"), BENCH_SOURCE_SIZE (default 1920x1080).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${KALO_BUILD_DIR:-build}
kalo="$build_dir/bin/kalo-depth"
seconds=${BENCH_SECONDS:-4}
read -r -a sizes <<<"${BENCH_SIZES:-1920x1080 3840x2160}"
read -r -a rates <<<"${BENCH_RATES:-10M 6M 3M}"
read -r -a presets <<<"${BENCH_PRESETS:-ultrafast superfast veryfast faster fast medium}"
source_size=${BENCH_SOURCE_SIZE:-1920x1080}
clips=(camera film)
tolerance=0.002
[ -x "$kalo" ] || { echo "encoder_effort: $kalo not found; build first (tools/build.sh)" >&2; exit 1; }
case " ${presets[*]} " in
  *" medium "*) ;;
  *) echo "encoder_effort: BENCH_PRESETS must include medium (the reference)" >&2; exit 1 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
calc() { awk "BEGIN{$1}"; }   # calc 'printf "%.2f", 1/3'

# --- sources -----------------------------------------------------------------------------
sw=${source_size%x*}
sh=${source_size#*x}
frames_wanted=$((seconds * 25))
echo "encoder_effort: making two ${seconds} s ${source_size} clips..."
ffmpeg -nostdin -v error -y \
  -f lavfi -i "testsrc2=size=${source_size}:rate=25:duration=$seconds,noise=alls=6:allf=t" \
  -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p "$work/camera.mp4"
# Film-like: the gradient fills the frame and turns slowly; the subject crosses it; the second
# half is a darker, low-gamma scene; fades at both ends; grain light enough to leave the
# shading smooth.
fg=$((sh * 2 / 3 / 2 * 2))
fade_in=$(calc "print $seconds/4")
dark_from=$(calc "print $seconds/2")
fade_out_at=$(calc "print $seconds*0.8")
fade_out=$(calc "print $seconds/5")
ffmpeg -nostdin -v error -y -filter_complex "\
gradients=s=${source_size}:r=25:d=$seconds:speed=0.04:nb_colors=4:c0=0x1c2a44:c1=0xd08c50:c2=0x5a3020:c3=0x88a0b8:x0=0:y0=0:x1=$sw:y1=$sh,format=yuv420p[bg];\
mandelbrot=s=${fg}x${fg}:r=25:maxiter=256:start_scale=1.2:end_scale=0.6:end_pts=$frames_wanted,trim=duration=$seconds,format=yuv420p[fg];\
[bg][fg]overlay=x='-w+(W+w)*t/$seconds':y='(H-h)/2+H/14*sin(t)':shortest=1,\
eq=brightness=-0.06:gamma=0.7:enable='gte(t,$dark_from)',\
fade=in:st=0:d=$fade_in,fade=out:st=$fade_out_at:d=$fade_out,noise=alls=2:allf=t" \
  -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p "$work/film.mp4"

# --- measurements ------------------------------------------------------------------------
TIMEFORMAT='%R %U %S'
declare -A fps cpu kbps ssim psnr
intermediate_rate() {  # about 6 bits per pixel at 25 pictures per second, in Mb/s
  calc "printf \"%dM\", $1*$2/(1920*1080)*300"
}

print_table() {  # print_table CLIP SIZE RATE
  local c=$1 s=$2 r=$3 p k ref_fps ref_ssim
  ref_fps=${fps[$c $s $r medium]}
  ref_ssim=${ssim[$c $s $r medium]}
  echo
  echo "$c  $s  $r  ($frames pictures)"
  printf "  %-10s %8s %8s %8s %8s %9s %10s %8s\n" preset fps "x med" "cpu s" "kb/s" SSIM "-medium" "PSNR dB"
  for p in "${presets[@]}"; do
    k="$c $s $r $p"
    printf "  %-10s %8.2f %8.2f %8.2f %8d %9.5f %+10.5f %8s\n" "$p" "${fps[$k]}" \
      "$(calc "print ${fps[$k]}/$ref_fps")" "${cpu[$k]}" "${kbps[$k]}" "${ssim[$k]}" \
      "$(calc "print ${ssim[$k]}-$ref_ssim")" "${psnr[$k]}"
  done
}

declare -A choice
frames=0
for size in "${sizes[@]}"; do
  w=${size%x*}
  h=${size#*x}
  for c in "${clips[@]}"; do
    inter_rate=$(intermediate_rate "$w" "$h")
    echo "encoder_effort: $c $size: kalo-depth side-by-side intermediate at $inter_rate..."
    "$kalo" -hide_banner -nostats -v error -i "$work/$c.mp4" \
      -vf "depth=outputmode=sbs:dl=25,scale=$w:$h" -c:v libx264 -profile:v high -preset ultrafast \
      -b:v "$inter_rate" -an -y "$work/inter.mkv"
    ffmpeg -nostdin -v error -y -i "$work/inter.mkv" -pix_fmt yuv420p -f yuv4mpegpipe "$work/ref.y4m"
    rm -f "$work/inter.mkv"
    frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames \
      -of csv=p=0 "$work/ref.y4m")
    for r in "${rates[@]}"; do
      echo "encoder_effort: $c $size $r: ${#presets[@]} presets..."
      for p in "${presets[@]}"; do
        k="$c $size $r $p"
        read -r wall user sys < <({ time ffmpeg -nostdin -v error -y -i "$work/ref.y4m" -an \
          -c:v libx264 -profile:v baseline -b:v "$r" -preset "$p" -x264-params frame-packing=3 \
          -threads 0 "$work/enc.mp4" >/dev/null 2>"$work/enc.err"; } 2>&1)
        fps[$k]=$(calc "printf \"%.3f\", $frames/$wall")
        cpu[$k]=$(calc "printf \"%.3f\", $user+$sys")
        kbps[$k]=$(calc "printf \"%d\", $(stat -c %s "$work/enc.mp4")*8/1000/($frames/25)")
        ffmpeg -nostdin -hide_banner -nostats -i "$work/enc.mp4" -i "$work/ref.y4m" \
          -lavfi "[0:v][1:v]ssim;[0:v][1:v]psnr" -f null - 2>"$work/quality.log"
        ssim[$k]=$(sed -n 's/.*SSIM .* All:\([0-9.]*\).*/\1/p' "$work/quality.log" | tail -1)
        psnr[$k]=$(sed -n 's/.*PSNR .* average:\([0-9.inf]*\).*/\1/p' "$work/quality.log" | tail -1)
        if [ -z "${ssim[$k]}" ] || [ -z "${psnr[$k]}" ]; then
          echo "encoder_effort: no SSIM/PSNR for $k:" >&2
          cat "$work/quality.log" >&2
          exit 1
        fi
      done
      print_table "$c" "$size" "$r"
    done
    rm -f "$work/ref.y4m"
  done
  for r in "${rates[@]}"; do
    chosen=medium
    for p in "${presets[@]}"; do
      ok=1
      for c in "${clips[@]}"; do
        calc "exit !(${ssim[$c $size $r medium]} - ${ssim[$c $size $r $p]} <= $tolerance)" || ok=0
      done
      if [ "$ok" = 1 ]; then chosen=$p; break; fi
    done
    choice[$size $r]=$chosen
    echo
    echo "row $size $r: fastest preset within $tolerance SSIM of medium on both clips: $chosen"
  done
done

echo
echo "clips: ${seconds} s each, ${source_size} sources, $(nproc) cores, total run $SECONDS s"
for size in "${sizes[@]}"; do
  for r in "${rates[@]}"; do
    echo "choice: $size $r -> ${choice[$size $r]}"
  done
done
