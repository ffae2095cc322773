#!/usr/bin/env bash
# Real photographs with measured depth for bench/depth_quality.sh --real: scenes of the
# Middlebury stereo datasets 2005, 2006 and 2014 (vision.middlebury.edu/stereo/data), each
# a left view and its ground-truth disparity from structured light. Downloads them (curl)
# and writes one folder per scene in the form the bench reads:
#   left.ppm         the left view, 8-bit RGB
#   disparity.pgm    (2005, 2006) or disparity.pfm (2014): the left view's disparity, 0
#                    (PGM) or inf (PFM) where unknown, at the view's size or a whole
#                    multiple of it (2014: the full-size measurement)
#   right.ppm, right_disparity.pgm   (2005, 2006, when the download has them) the right
#                    view and its own disparity, for bench/synthesis.sh
#   scene.txt        name, year, source, and how the values become pixels:
#                    disparity_scale S (value / S = pixels of the disparity file's own
#                    grid), disparity_offset O (the cropping offset in the file's units:
#                    the true disparity is value + O)
#
#   bench/fetch_stereo_data.sh DIR               download and write the scenes into DIR
#       (the downloads stay in DIR/.download, which the bench passes over; a second run
#       downloads only what is missing)
#   bench/fetch_stereo_data.sh --from RAW DIR    write them from files already at hand:
#       RAW/2005/<scene>/{view1.png,disp1.png[,dmin.txt][,view5.png,disp5.png]}, likewise
#       RAW/2006/<scene>, and
#       RAW/2014/<scene>/{im0.png,disp0.pfm or disp0GT.pfm,calib.txt} at any size
#
# The 2003 scenes (Cones, Teddy) and the 2006 scene Aloe are never fetched, written or
# scored: they are kept back as an independent check of a depth estimator tuned on these.
# Sizes: 2005 and 2006 come at their third size (about 450 x 370); 2014 scenes are reduced
# to about 720 pixels wide (the estimator works at a far lower resolution anyway).
# Needs ImageMagick (convert, identify; tools/setup.sh installs it), and curl and unzip to
# download.
set -euo pipefail

scenes_2005=(Art Books Dolls Laundry Moebius Reindeer)
scenes_2006=(Baby1 Bowling1 Cloth1 Flowerpots Lampshade1 Midd1 Rocks1)
scenes_2014=(Adirondack Jadeplant Motorcycle Piano Pipes Playroom Recycle)
site=https://vision.middlebury.edu/stereo/data

usage() {
    echo "usage: bench/fetch_stereo_data.sh [--from RAW] DIR" >&2
    exit 2
}

raw=""
if [ "${1:-}" = "--from" ]; then
    [ $# -eq 3 ] || usage
    raw=$2
    shift 2
fi
[ $# -eq 1 ] || usage
out=$1

for tool in convert identify; do
    command -v "$tool" > /dev/null || { echo "fetch_stereo_data: $tool is missing (tools/setup.sh installs it)" >&2; exit 1; }
done

# The scenes held back as an independent check, by name (any case, any suffix such as
# "Teddy-2views").
kept_out() {
    local name=${1,,}
    [[ $name == aloe* || $name == cones* || $name == teddy* ]]
}

die() {
    echo "fetch_stereo_data: $*" >&2
    exit 1
}

# The first value of `key=value` in a Middlebury calib.txt (spaces allowed around both).
calib_value() {
    sed -n "s/^[[:space:]]*$2[[:space:]]*=[[:space:]]*\([-0-9.eE+]*\).*/\1/p" "$1" | head -n 1
}

# 2005 and 2006: view1.png and disp1.png at third size, where a disparity value is three
# times the disparity in pixels (the full-size disparity) and 0 is unknown; dmin.txt holds
# the full-size cropping offset.
write_2005_2006() {
    local year=$1 scene=$2 from=$3 origin=$4
    local to="$out/$scene"
    [ -f "$from/view1.png" ] && [ -f "$from/disp1.png" ] || die "$from: view1.png or disp1.png missing"
    mkdir -p "$to"
    convert "$from/view1.png" -depth 8 -type TrueColor "ppm:$to/left.ppm"
    convert "$from/disp1.png" -depth 8 -type Grayscale "pgm:$to/disparity.pgm"
    # The right view (view5: the pair's other view) and its disparity, for the synthesis bench.
    if [ -f "$from/view5.png" ] && [ -f "$from/disp5.png" ]; then
        convert "$from/view5.png" -depth 8 -type TrueColor "ppm:$to/right.ppm"
        convert "$from/disp5.png" -depth 8 -type Grayscale "pgm:$to/right_disparity.pgm"
    fi
    {
        echo "name $scene"
        echo "year $year"
        echo "source Middlebury $year stereo datasets, third size: view1.png and disp1.png"
        echo "origin $origin"
        echo "disparity disparity.pgm"
        echo "disparity_scale 3"
        if [ -f "$from/dmin.txt" ]; then echo "disparity_offset $(tr -dc '0-9.' < "$from/dmin.txt")"; fi
    } > "$to/scene.txt"
}

# 2014: im0.png, disp0.pfm (inf unknown) and calib.txt (doffs: the cropping offset). A large
# view is reduced by a whole factor to about 720 pixels wide by averaging; the disparity is
# copied as it is (float samples, which the bench takes at each reduced pixel's centre:
# averaging would blend surfaces and unknowns).
write_2014() {
    local scene=$1 from=$2 origin=$3
    local to="$out/$scene"
    local disparity=""
    for name in disp0GT.pfm disp0.pfm; do
        if [ -f "$from/$name" ]; then disparity="$from/$name"; fi
    done
    [ -f "$from/im0.png" ] && [ -n "$disparity" ] && [ -f "$from/calib.txt" ] ||
        die "$from: im0.png, disp0.pfm or calib.txt missing"
    local width height
    read -r width height < <(identify -format '%w %h\n' "$from/im0.png")
    local factor=$(((width + 360) / 720))
    [ "$factor" -ge 1 ] || factor=1
    local w=$(((width + factor / 2) / factor)) h=$(((height + factor / 2) / factor))
    mkdir -p "$to"
    convert "$from/im0.png" -filter Box -resize "${w}x${h}!" -depth 8 -type TrueColor "ppm:$to/left.ppm"
    cp "$disparity" "$to/disparity.pfm"
    local offset
    offset=$(calib_value "$from/calib.txt" doffs)
    {
        echo "name $scene"
        echo "year 2014"
        echo "source Middlebury 2014 stereo datasets: im0.png, $(basename "$disparity"), calib.txt"
        echo "origin $origin"
        echo "disparity disparity.pfm"
        echo "disparity_scale 1"
        if [ -n "$offset" ]; then echo "disparity_offset $offset"; fi
    } > "$to/scene.txt"
}

# Where a raw scene came from: RAW/<year>/<scene>/origin.txt when present, else the folder.
origin_of() {
    if [ -f "$1/origin.txt" ]; then head -n 1 "$1/origin.txt"; else echo "$1"; fi
}

download() {
    local url=$1 file=$2
    curl --fail --location --silent --show-error --retry 3 -o "$file" "$url" || die "could not download $url"
}

# Downloads every scene into RAW in the layout --from reads.
fetch_all() {
    command -v curl > /dev/null || die "curl is missing"
    command -v unzip > /dev/null || die "unzip is missing"
    local year scene scenes
    for year in 2005 2006; do
        if [ "$year" = 2005 ]; then scenes=("${scenes_2005[@]}"); else scenes=("${scenes_2006[@]}"); fi
        for scene in "${scenes[@]}"; do
            kept_out "$scene" && continue
            local to="$raw/$year/$scene"
            [ -f "$to/disp1.png" ] && [ -f "$to/disp5.png" ] && continue
            echo "fetching $scene ($year)"
            mkdir -p "$to/unpack"
            download "$site/scenes$year/ThirdSize/zip-2views/$scene-2views.zip" "$to/scene.zip"
            unzip -q -o "$to/scene.zip" -d "$to/unpack"
            local file
            for file in view1.png disp1.png dmin.txt view5.png disp5.png; do
                local found
                found=$(find "$to/unpack" -name "$file" | head -n 1)
                if [ -n "$found" ]; then mv "$found" "$to/$file"; fi
            done
            [ -f "$to/dmin.txt" ] || download "$site/scenes$year/FullSize/$scene/dmin.txt" "$to/dmin.txt"
            rm -rf "$to/unpack" "$to/scene.zip"
            echo "$site/scenes$year/ThirdSize/zip-2views/$scene-2views.zip" > "$to/origin.txt"
        done
    done
    for scene in "${scenes_2014[@]}"; do
        kept_out "$scene" && continue
        local to="$raw/2014/$scene"
        [ -f "$to/disp0.pfm" ] && continue
        echo "fetching $scene (2014)"
        mkdir -p "$to"
        local file
        for file in calib.txt im0.png disp0.pfm; do
            download "$site/scenes2014/datasets/$scene-perfect/$file" "$to/$file.part"
            mv "$to/$file.part" "$to/$file"
        done
        echo "$site/scenes2014/datasets/$scene-perfect/" > "$to/origin.txt"
    done
}

mkdir -p "$out"
if [ -z "$raw" ]; then
    raw="$out/.download"
    fetch_all
fi

written=0
for year in 2005 2006 2014; do
    [ -d "$raw/$year" ] || continue
    for from in "$raw/$year"/*/; do
        from=${from%/}
        scene=$(basename "$from")
        if kept_out "$scene"; then
            echo "skipped $scene: held back as an independent check"
            continue
        fi
        if [ "$year" = 2014 ]; then
            write_2014 "$scene" "$from" "$(origin_of "$from")"
        else
            write_2005_2006 "$year" "$scene" "$from" "$(origin_of "$from")"
        fi
        echo "wrote $out/$scene ($year)"
        written=$((written + 1))
    done
done
[ "$written" -gt 0 ] || die "no scenes under $raw"
echo "$written scenes in $out"
