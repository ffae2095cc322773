#!/usr/bin/env bash
# The depth estimate against real measured depth first, then against exact depth on our own
# renderings. Reports only; never fails on a poor score.
#
# --real DIR: real photographs with measured depth (Middlebury stereo scenes, one folder
# each, as bench/fetch_stereo_data.sh DIR writes them; never kept in the repository). Per
# scene and as means per dataset year: the photograph alone (rank correlation of the
# converter's depth with the true nearness beside the plain vertical gradient's, and the
# share of pairs across true depth steps put in the right order, and a ceiling read off the
# truth for any depth that depends on the row alone), then a clip with the
# camera sliding sideways and one moving forward, made from the photograph with exact depth
# for every picture (the same scores beside plain DIS optical flow as well, and the
# flicker beside the truth's own change).
#
# Then the rendered evaluation set (our own ray-cast scenes: a floor, walls, a poster,
# balls, people with faces, several textures, a still noisy shot and two camera moves):
# per shot and overall, the rank correlation beside the vertical gradient's, and how much
# the depth changes from picture to picture (flicker on still shots).
#
# Environment: KALO_BUILD_DIR (default build). Arguments: [--real DIR] [width height]
# (the rendered size, default 640 360), then optionally --dump DIR to write each shot's
# last picture, its true depth and ours as PGM files (ImageMagick turns them into PNG) to
# look at; with --real, also each photograph's and the last picture of each of its clips.
# --only PARTS narrows the run to some of photographs, truck, forward and rendered
# (comma-separated), to tune one part quickly.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${KALO_BUILD_DIR:-build}
bench="$build_dir/bin/kalo-depth-quality"
[ -x "$bench" ] || { echo "depth_quality: $bench not found; build first (tools/build.sh)" >&2; exit 1; }
exec "$bench" "$@"
