#!/usr/bin/env bash
# Builds the Windows (x86-64, mingw-w64) libraries that both programs and the Wine tests link:
# x264, zlib and zimg (for FFmpeg), FFmpeg (only the parts the programs use), FreeType,
# FriBidi, HarfBuzz and libass (the converter's text subtitles), SDL2, SDL2_image, SDL2_ttf,
# OpenCV (the modules the depth estimator uses) and GoogleTest, from Debian's source
# packages, plus the header-only nlohmann-json and GLM.
#
# Everything goes into one cache folder outside the checkout,
#   ${KALO_WIN_DEPS_DIR:-$HOME/.cache/kalo-win-deps}/<key>/prefix
# where <key> hashes the source package versions, the cross compiler's version, this script
# and the toolchain file. A finished prefix is reused as it is (a second run takes seconds);
# any change of those makes a new one. The last line printed is the prefix.
#
# Needs: tools/setup.sh's Windows packages (cross compiler, nasm, dpkg-dev), deb-src
# entries for Debian's archive and autoconf, automake and libtool for zimg (both added here
# when missing, as root).
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$(pwd)
toolchain=$checkout/cmake/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32
jobs=${KALO_WIN_DEPS_JOBS:-$(nproc)}
cache_root=${KALO_WIN_DEPS_DIR:-$HOME/.cache/kalo-win-deps}
source_packages=(x264 zlib zimg ffmpeg freetype fribidi harfbuzz libass libsdl2 libsdl2-image libsdl2-ttf opencv)

say() { echo "windows-deps: $*" >&2; }
fail() { say "$*"; exit 1; }

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi

for tool in $triple-gcc-posix $triple-g++-posix $triple-windres nasm pkg-config cmake dpkg-source; do
  command -v "$tool" >/dev/null || fail "$tool is missing; run tools/setup.sh"
done
[ -f /usr/src/googletest/CMakeLists.txt ] || fail "/usr/src/googletest is missing (package googletest)"
[ -f /usr/include/nlohmann/json.hpp ] || fail "nlohmann/json.hpp is missing (package nlohmann-json3-dev)"
[ -f /usr/include/glm/glm.hpp ] || fail "glm/glm.hpp is missing (package libglm-dev)"

# Source package versions; without deb-src entries apt knows none.
source_versions() { apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -Vru; }
source_version() { source_versions "$1" | head -1; }
if [ -z "$(source_version x264)" ]; then
  if ! ls /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null | xargs grep -qs 'deb-src'; then
    say "adding deb-src entries for Debian's archive"
    "${SUDO[@]}" tee /etc/apt/sources.list.d/kalo-debian-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  fi
  "${SUDO[@]}" apt-get update -qq
fi

versions=""
for p in "${source_packages[@]}"; do
  v=$(source_version "$p")
  [ -n "$v" ] || fail "no source package $p known to apt"
  versions+="$p=$v;"
done
versions+="googletest=$(dpkg-query -W -f='${Version}' googletest);"
versions+="nlohmann-json3-dev=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev);"
versions+="libglm-dev=$(dpkg-query -W -f='${Version}' libglm-dev);"
versions+="gcc=$($triple-gcc-posix -dumpfullversion)"
key=$( { echo "$versions"; cat "$0" "$toolchain"; } | sha256sum | cut -c1-16)
top=$cache_root/$key
prefix=$top/prefix

if [ -f "$top/complete" ]; then
  say "reusing $prefix"
  echo "$prefix"
  exit 0
fi

say "building into $prefix (key $key: $versions)"
started=$(date +%s)

# zimg's Debian sources carry no generated configure script.
missing=()
for tool in autoreconf:autoconf aclocal:automake libtoolize:libtool; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${missing[*]} to build zimg"
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
rm -rf "$top"
mkdir -p "$top/src" "$top/logs" "$prefix"
work=$top/src
logs=$top/logs

# step NAME COMMAND...: runs one build step quietly; on failure shows its log's end.
step() {
  local name=$1; shift
  local t0; t0=$(date +%s)
  say "$name ..."
  if ! ( "$@" ) >"$logs/$name.log" 2>&1; then
    tail -40 "$logs/$name.log" >&2
    fail "$name failed (full log: $logs/$name.log)"
  fi
  say "$name done in $(( $(date +%s) - t0 )) s"
}

fetch_sources() {
  cd "$work"
  # apt drops privileges to _apt for downloads; a folder it cannot write only warns. A
  # mirror may list a security update whose files it does not (yet) hold: then the newest
  # version it can give is built, and the log says so.
  local p v fetched
  for p in "${source_packages[@]}"; do
    fetched=
    for v in $(source_versions "$p"); do
      if apt-get source -qq "$p=$v"; then fetched=$v; break; fi
      echo "windows-deps: $p $v could not be fetched; trying an older version"
    done
    [ -n "$fetched" ] || { echo "windows-deps: no version of $p could be fetched"; return 1; }
    echo "windows-deps: $p $fetched"
  done
}
step sources fetch_sources
src_dir() { find "$work" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | sort | head -1; }

export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
export CC=$triple-gcc-posix CXX=$triple-g++-posix
make_j() { nice -n 15 make -j"$jobs" "$@"; }
cmake_dep() {  # cmake_dep SOURCE BUILD [options...]
  local src=$1 build=$2; shift 2
  cmake -S "$src" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DKALO_WIN_DEPS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF "$@"
  nice -n 15 cmake --build "$build" -j"$jobs"
  cmake --install "$build"
}

build_x264() {
  cd "$(src_dir x264)"
  ./configure --host=$triple --cross-prefix=$triple- --prefix="$prefix" \
    --enable-static --disable-cli --bit-depth=8 --disable-opencl \
    --disable-lavf --disable-swscale --disable-ffms --disable-gpac --disable-lsmash
  make_j
  make install
}
step x264 build_x264

# zlib: FFmpeg's PNG decoder inflates with it, and so do FreeType and compressed Matroska and
# MP4 headers. Its own configure script knows mingw (Debian's sources leave out win32/).
build_zlib() {
  cd "$(src_dir zlib)"
  CHOST=$triple ./configure --static --prefix="$prefix"
  make_j libz.a
  make install
}
step zlib build_zlib

# zimg, for FFmpeg's zscale (tone mapping and colour-space conversion of HDR sources). GCC
# cannot keep the stack 32-byte aligned on 64-bit Windows, so its spills of AVX registers
# with aligned moves would fault; the assembler turns those into unaligned moves.
build_zimg() {
  cd "$(src_dir zimg)"
  ./autogen.sh
  ./configure --host=$triple --prefix="$prefix" --enable-static --disable-shared \
    CXXFLAGS="-Wa,-muse-unaligned-vector-move"
  make_j
  make install
}
step zimg build_zimg

# FFmpeg: what the programs open, decode, filter and write, and nothing else. The inputs are
# every container the application offers (MP4/MOV/M4V/3GP, Matroska/WebM, AVI, RealMedia,
# MPEG transport and program streams: TS, M2TS, MTS, MPG, VOB; ASF/WMV, FLV) with the codecs
# those usually carry; the filters include what the converter puts before the depth stage for
# interlaced and HDR sources (deinterlacing, zscale's tone mapping). Subtitles: the files
# and streams the converter burns in (SRT, ASS/SSA, WebVTT, mov_text; DVD, DVB, PGS
# pictures) and mov_text, the form MP4 keeps text subtitles in.
build_ffmpeg() {
  cd "$(src_dir ffmpeg)"
  ./configure --prefix="$prefix" --target-os=mingw32 --arch=x86_64 --enable-cross-compile \
    --cross-prefix=$triple- --cc=$CC --cxx=$CXX --pkg-config=pkg-config --pkg-config-flags=--static \
    --extra-cflags="-I$prefix/include" --extra-ldflags="-L$prefix/lib" \
    --enable-static --disable-shared --enable-gpl --enable-libx264 --enable-libzimg --enable-zlib \
    --disable-autodetect --enable-w32threads --disable-debug --disable-doc --disable-programs \
    --disable-avdevice --disable-postproc --disable-network --disable-everything \
    --enable-protocol=file,pipe \
    --enable-demuxer=mov,matroska,avi,rm,mpegts,mpegps,flv,asf,m4v,h264,hevc,mpegvideo,wav,mp3,aac,ac3,ogg,flac \
    --enable-demuxer=srt,ass,webvtt \
    --enable-decoder=h264,hevc,mpeg4,mpeg1video,mpeg2video,msmpeg4v3,vp8,vp9,mjpeg,wmv3,vc1 \
    --enable-decoder=prores,dnxhd,ffv1,png,rawvideo,v210,wmv1,wmv2,h263,flv,vp6f,theora \
    --enable-decoder=rv10,rv20,rv30,rv40,cook,sipr,ra_144,ra_288,atrac3 \
    --enable-decoder=aac,aac_latm,mp3,mp3float,mp2,ac3,eac3,dca,truehd,mlp,opus,vorbis,flac,alac \
    --enable-decoder=wmav1,wmav2,wmapro,amrnb,amrwb,adpcm_swf \
    --enable-decoder=pcm_s16le,pcm_s16be,pcm_s24le,pcm_s24be,pcm_s32le,pcm_f32le,pcm_u8,pcm_dvd,pcm_bluray \
    --enable-decoder=subrip,srt,ass,ssa,webvtt,movtext,dvdsub,dvbsub,pgssub \
    --enable-parser=h264,hevc,mpeg4video,mpegvideo,vp8,vp9,mjpeg,vc1,h263,dnxhd,png,vp3,rv30,rv40 \
    --enable-parser=aac,aac_latm,ac3,dca,mlp,mpegaudio,opus,vorbis,flac,cook,sipr,dvdsub,dvbsub \
    --enable-encoder=libx264,aac,movtext \
    --enable-muxer=mp4,mov,matroska \
    --enable-filter=buffer,buffersink,abuffer,abuffersink,format,aformat,null,anull,scale,crop,pad \
    --enable-filter=transpose,hflip,vflip,rotate,setsar,setdar,fps,trim,atrim,aresample,split \
    --enable-filter=lut3d,eq,hue,colorchannelmixer,curves,unsharp \
    --enable-filter=yadif,bwdif,idet,setparams,zscale,tonemap,colorspace
  make_j
  make install
}
step ffmpeg build_ffmpeg

# FreeType inflates gzip-compressed fonts with zlib: without the one FFmpeg uses it would
# build its own copy, whose symbols clash with it when the application links both.
build_freetype() {
  cmake_dep "$(src_dir freetype)" "$work/build-freetype" \
    -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}
step freetype build_freetype

# Text subtitles: libass lays lines out with FriBidi (right-to-left text) and HarfBuzz
# (shaping), and rasterises with the FreeType above. Only FriBidi's library is built: its
# tables come generated with the sources, and its tools would be built for Windows.
build_fribidi() {
  cd "$(src_dir fribidi)"
  ./configure --host=$triple --prefix="$prefix" --enable-static --disable-shared --disable-docs
  make_j -C lib
  make -C lib install
  make install-pkgconfigDATA
}
step fribidi build_fribidi

# HarfBuzz with FreeType only: no GLib, Cairo, ICU or Graphite, none of Windows' own
# shapers. Only the shaping library is built and installed: its subsetter, tools and tests
# are not used.
build_harfbuzz() {
  cd "$(src_dir harfbuzz)"
  ./configure --host=$triple --prefix="$prefix" --enable-static --disable-shared \
    --with-freetype=yes --with-glib=no --with-gobject=no --with-cairo=no --with-chafa=no \
    --with-icu=no --with-graphite2=no --with-uniscribe=no --with-gdi=no --with-directwrite=no \
    --disable-introspection --disable-gtk-doc
  make_j -C src lib
  make -C src install-libLTLIBRARIES install-pkgincludeHEADERS install-nodist_pkgincludeHEADERS \
    install-pkgconfigDATA lib_LTLIBRARIES=libharfbuzz.la pkgconfig_DATA=harfbuzz.pc
}
step harfbuzz build_harfbuzz

# libass without fontconfig: on Windows it asks DirectWrite for system fonts, loading
# Dwrite.dll when it starts (the library itself links only GDI), so a static build works.
build_libass() {
  cd "$(src_dir libass)"
  ./configure --host=$triple --prefix="$prefix" --enable-static --disable-shared \
    --disable-fontconfig --enable-directwrite --disable-libunibreak
  make_j
  make install
}
step libass build_libass

build_sdl2() {
  cmake_dep "$(src_dir libsdl2)" "$work/build-sdl2" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_UNINSTALL=ON
}
step sdl2 build_sdl2

# Images: the assets are PNG (and BMP, which SDL itself reads); stb's decoder is built in.
build_sdl2_image() {
  cmake_dep "$(src_dir libsdl2-image)" "$work/build-sdl2-image" \
    -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF \
    -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_BACKEND_WIC=OFF \
    -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON -DSDL2IMAGE_BMP=ON \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_LBM=OFF \
    -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF \
    -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF \
    -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF
}
step sdl2_image build_sdl2_image

build_sdl2_ttf() {
  cmake_dep "$(src_dir libsdl2-ttf)" "$work/build-sdl2-ttf" \
    -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
}
step sdl2_ttf build_sdl2_ttf

# Their CMake builds write a pkg-config file only for shared libraries; the programs find
# every library through pkg-config, so the static ones get theirs here.
write_pc() {  # write_pc NAME VERSION REQUIRES LIBRARY
  cat >"$prefix/lib/pkgconfig/$1.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: $1
Description: $1 (static, built by tools/windows-deps.sh)
Version: $2
Requires: $3
Libs: -L\${libdir} -l$4
Cflags: -I\${includedir}/SDL2
EOF
}
version_of() { basename "$(src_dir "$1")" | sed -e "s/^$1-//" -e 's/+.*//'; }
write_pc_files() {
  write_pc SDL2_image "$(version_of libsdl2-image)" sdl2 SDL2_image
  write_pc SDL2_ttf "$(version_of libsdl2-ttf)" "sdl2 freetype2" SDL2_ttf
}
step pkgconfig_files write_pc_files

# OpenCV: optical flow (video) and face detection (objdetect), with what those need (core,
# imgproc, calib3d, features2d, flann); zlib is the prefix's. No parallel framework is found
# for mingw, so its loops run on the calling thread, as the programs want. Only the baseline
# SIMD (SSE3) is built: the dispatched AVX variants would meet the stack alignment problem
# described at zimg, and they would triple the build.
build_opencv() {
  cmake_dep "$(src_dir opencv)" "$work/build-opencv" \
    -DBUILD_LIST=core,imgproc,video,objdetect -DCPU_DISPATCH= -DOpenCV_INSTALL_BINARIES_PREFIX= \
    -DBUILD_ZLIB=OFF -DBUILD_TESTS=OFF -DBUILD_PERF_TESTS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF \
    -DBUILD_opencv_apps=OFF -DBUILD_JAVA=OFF -DBUILD_opencv_python3=OFF -DBUILD_opencv_python2=OFF \
    -DOPENCV_SKIP_PYTHON_LOADER=ON -DINSTALL_CREATE_DISTRIB=OFF \
    -DWITH_IPP=OFF -DWITH_ITT=OFF -DWITH_OPENCL=OFF -DWITH_EIGEN=OFF -DWITH_LAPACK=OFF \
    -DWITH_PROTOBUF=OFF -DWITH_ADE=OFF -DWITH_QUIRC=OFF -DWITH_FFMPEG=OFF -DWITH_DSHOW=OFF \
    -DWITH_MSMF=OFF -DWITH_WIN32UI=OFF -DWITH_OPENEXR=OFF -DWITH_JPEG=OFF -DWITH_PNG=OFF \
    -DWITH_TIFF=OFF -DWITH_WEBP=OFF -DWITH_OPENJPEG=OFF -DWITH_JASPER=OFF -DWITH_VTK=OFF \
    -DWITH_GTK=OFF -DWITH_QT=OFF -DWITH_OPENMP=OFF -DWITH_TBB=OFF -DWITH_CUDA=OFF \
    -DWITH_GSTREAMER=OFF -DWITH_OPENVX=OFF
}
step opencv build_opencv

build_googletest() {
  cmake_dep /usr/src/googletest "$work/build-googletest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}
step googletest build_googletest

copy_headers() {
  mkdir -p "$prefix/include" "$prefix/share/cmake"
  cp -r /usr/include/nlohmann /usr/include/glm "$prefix/include/"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
}
step headers copy_headers

rm -rf "$work"   # the sources and object files: only the prefix is kept
echo "$(( $(date +%s) - started ))" >"$top/build-seconds"
touch "$top/complete"
say "done in $(( $(date +%s) - started )) s"
echo "$prefix"
