#!/usr/bin/env bash
# The depth estimate against exact depth: renders the evaluation set (our own ray-cast
# scenes: a floor, walls, a poster, balls, people with faces, several textures, a still
# noisy shot and two camera moves) and prints, per shot and overall, the rank correlation
# of the converter's depth with the truth beside the plain vertical gradient's, and how
# much the depth changes from picture to picture (flicker on still shots). Reports only;
# never fails on a poor score.
#
# Environment: KALO_BUILD_DIR (default build). Arguments: [width height] (default 640 360),
# then optionally --dump DIR to write each shot's last picture, its true depth and ours as
# PGM files (ImageMagick turns them into PNG) to look at.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${KALO_BUILD_DIR:-build}
bench="$build_dir/bin/kalo-depth-quality"
[ -x "$bench" ] || { echo "depth_quality: $bench not found; build first (tools/build.sh)" >&2; exit 1; }
exec "$bench" "$@"
