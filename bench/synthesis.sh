#!/usr/bin/env bash
# The view synthesis against a real second view: for each real stereo pair with measured
# disparity (the Middlebury 2005 and 2006 scenes of bench/fetch_stereo_data.sh DIR that
# carry right.ppm and right_disparity.pgm; never kept in the repository), the right view is
# made from the left view and its true disparity by the synthesis's warp and gap fill, and
# compared with the real one: PSNR and SSIM where the right view sees what the left view
# saw, PSNR beside the uncovered areas and in them; the first fill and today's side by side.
# With a second argument, writes per scene a PNG of its worst edge (real right view, first
# fill, today's fill) into that folder. Reports only; never fails on a poor score.
#
#   bench/synthesis.sh DIR [LOOK_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${KALO_BUILD_DIR:-build}
bench="$build_dir/bin/kalo-synthesis-bench"
[ -x "$bench" ] || { echo "synthesis: $bench not found; build first (tools/build.sh)" >&2; exit 1; }
[ $# -ge 1 ] || { echo "usage: bench/synthesis.sh DIR [LOOK_FOLDER]" >&2; exit 2; }
if [ $# -ge 2 ]; then
    "$bench" "$1" --look "$2"
    command -v convert > /dev/null || exit 0
    for look in "$2"/*_edge.ppm; do
        [ -f "$look" ] || continue
        convert "$look" "${look%.ppm}.png" && rm -f "$look"
    done
else
    exec "$bench" "$1"
fi
