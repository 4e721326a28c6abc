#!/usr/bin/env bash
# The WebAssembly build in one command.
#
#   scripts/web.sh            install what is missing, build the C libraries with emcc
#                             (cached outside the tree), then build build-web/
#   scripts/web.sh --serve    serve build-web/ on 127.0.0.1 (COOP/COEP headers set)
#   scripts/web.sh --deps     only the libraries
#   scripts/web.sh --threads  the pthread variant instead (build-web-mt/, game-mt.js: only
#                             for cross-origin isolated pages; CI builds the single-threaded one;
#                             `--threads --serve` serves it)
#
# Emscripten's own ports download from the internet, which this machine cannot
# do, so every library comes from Debian's source packages (fetched by apt with
# a source list and state of the build's own, in the cache) and is built here. The cache is keyed by package
# version, emscripten version and recipe, one stamp per library:
#   ${GAME_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/onelinepuzzle-web}
# Content is cooked by a host build of the cook tools (build-web-host/), or
# taken from a desktop build folder named by GAME_WEB_COOKED_FROM.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
CACHE="${GAME_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/onelinepuzzle-web}"
BUILD_DIR="${GAME_WEB_BUILD_DIR:-$ROOT/build-web}"
HOST_DIR="${GAME_WEB_HOST_DIR:-$ROOT/build-web-host}"
JOBS="${GAME_WEB_JOBS:-$(($(nproc) < 4 ? $(nproc) : 4))}"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"  # optimised links need acorn from here
# Compiler cache for the game's own sources, kept with the libraries; paths
# relative to the checkout so that another clone (CI's) hits it too.
export CCACHE_DIR="${CCACHE_DIR:-$CACHE/ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-3G}"
export EM_CACHE="${EM_CACHE:-}"  # emscripten's own (frozen) cache; never written

log() { printf '[web] %s\n' "$*" >&2; }
die() { printf '[web] error: %s\n' "$*" >&2; exit 1; }

serve() {
  local port="${GAME_WEB_PORT:-8080}"
  [ -f "$BUILD_DIR/index.html" ] || die "$BUILD_DIR/index.html missing: run scripts/web.sh first"
  command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || die "nginx missing (apt-get install nginx)"
  # nginx's files (configuration, logs, pid) in a folder of this run's own.
  local prefix
  prefix="$(mktemp -d "${TMPDIR:-/tmp}/web-serve.XXXXXX")"
  "$ROOT/scripts/web-nginx-conf.sh" "$(realpath "$BUILD_DIR")" "$port" "$prefix" >"$prefix/nginx.conf"
  log "serving $BUILD_DIR on http://127.0.0.1:$port/ (nginx; Ctrl-C stops it)"
  PATH="$PATH:/usr/sbin" nginx -p "$prefix" -e "$prefix/error.log" -c "$prefix/nginx.conf" || true
  rm -rf "$prefix"
  exit 0
}

# ---------------------------------------------------------------- packages
install_tools() {
  local need=(emscripten nodejs cmake ninja-build python3 perl tcl dpkg-dev xz-utils bzip2 ccache
    icu-devtools libgtest-dev libgmock-dev nlohmann-json3-dev libspdlog-dev libfmt-dev libcli11-dev librsvg2-bin
    fonts-dejavu-core vorbis-tools fonttools pngquant brotli nginx sqlite3 chromium)
  local missing=()
  for p in "${need[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# ---------------------------------------------------------------- sources
# apt runs with a configuration of the build's own: a deb-src list, apt's lists,
# state and archive cache all under $CACHE/apt, named by -o options. The
# system's apt set-up is never written, so a killed run leaves nothing behind.
APT_DIR="$CACHE/apt"
APT_OPTS=()
APT_READY=0

# Earlier versions of this script added a deb-src list to the system's apt
# sources for the length of a run; one left by a killed run is removed here.
remove_stale_system_list() {
  local f stale=()
  for f in /etc/apt/sources.list.d/onelinepuzzle-web-src-*.sources; do
    [ -e "$f" ] && stale+=("$f")
  done
  [ ${#stale[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  log "removing a source list an earlier run left in the system: ${stale[*]}"
  $sudo rm -f "${stale[@]}" || log "could not remove ${stale[*]}"
}

apt_setup() {
  [ "$APT_READY" = 1 ] && return 0
  mkdir -p "$APT_DIR/lists/partial" "$APT_DIR/archives/partial" "$APT_DIR/state"
  # The same mirrors as the system's binary lists, with deb-src.
  local uris
  uris="$(grep -h '^URIs:' /etc/apt/sources.list.d/debian.sources 2>/dev/null | awk '{print $2}' | sort -u)"
  [ -n "$uris" ] || uris="http://deb.debian.org/debian http://deb.debian.org/debian-security"
  local list="$APT_DIR/sources.list" u suites
  {
    for u in $uris; do
      suites="bookworm bookworm-updates"
      case "$u" in *security*) suites="bookworm-security" ;; esac
      for s in $suites; do
        printf 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s %s main\n' "$u" "$s"
      done
    done
  } >"$list.tmp"
  mv "$list.tmp" "$list"
  : >"$APT_DIR/state/status"
  APT_OPTS=(-o "Dir::Etc::sourcelist=$list" -o "Dir::Etc::sourceparts=-"
    -o "Dir::State=$APT_DIR/state" -o "Dir::State::Lists=$APT_DIR/lists"
    -o "Dir::State::status=$APT_DIR/state/status" -o "Dir::Cache=$APT_DIR"
    -o "Dir::Cache::archives=$APT_DIR/archives" -o "Debug::NoLocking=1")
  # apt drops privileges to _apt for downloads, which cannot write a folder
  # in a user's home; the folder is the build's own, so it downloads as us.
  [ "$(id -u)" -eq 0 ] && APT_OPTS+=(-o "APT::Sandbox::User=root")
  apt-get "${APT_OPTS[@]}" update -qq || die "apt-get update (own sources in $APT_DIR) failed"
  APT_READY=1
}

# src_version PKG: the version of PKG's source in the cache, fetching it if none is.
# Newest first; a version whose files the mirror lacks is skipped.
src_version() {
  local pkg="$1" dsc
  mkdir -p "$CACHE/src"
  dsc="$(cd "$CACHE/src" && ls -1 "${pkg}"_*.dsc 2>/dev/null | sort -V | tail -1 || true)"
  if [ -z "$dsc" ]; then
    apt_setup
    local v
    for v in $(apt-cache "${APT_OPTS[@]}" showsrc "$pkg" | awk '/^Version:/ {print $2}' | sort -Vru); do
      if (cd "$CACHE/src" && apt-get "${APT_OPTS[@]}" source -qq --download-only "$pkg=$v" >/dev/null 2>&1); then
        break
      fi
    done
    dsc="$(cd "$CACHE/src" && ls -1 "${pkg}"_*.dsc 2>/dev/null | sort -V | tail -1 || true)"
    [ -n "$dsc" ] || die "could not fetch the source of $pkg"
  fi
  dsc="${dsc#"${pkg}"_}"
  echo "${dsc%.dsc}"
}

# unpack PKG: a fresh, patched source tree in $WORK/PKG; prints its path.
unpack() {
  local pkg="$1" ver
  ver="$(src_version "$pkg")"
  rm -rf "$WORK/$pkg"
  dpkg-source --no-check -x "$CACHE/src/${pkg}_${ver}.dsc" "$WORK/$pkg" >/dev/null 2>&1 \
    || die "dpkg-source failed for $pkg $ver"
  echo "$WORK/$pkg"
}

# ---------------------------------------------------------------- libraries
# Each recipe builds into $PREFIX (include/, lib/). A stamp holds the key the
# library was built with: source version, emscripten version, variant, the
# compiler flags, the recipe's own text and the keys of what it links against.
# -pthread is added for the threaded variant: every object of a shared-memory
# module needs atomics.
# Optimised for size: the page downloads every byte of these libraries.
CFLAGS_WEB=(-Os -g0)
EMCC_VERSION=""  # known once emscripten is installed (main)

declare -A KEYS=()
need_lib() {  # need_lib NAME PKG-OR-VERSION DEP... ; returns 0 when it must be built
  local name="$1" ver="$2"
  shift 2
  local key="$ver em$EMCC_VERSION $VARIANT ${CFLAGS_WEB[*]} $(declare -f "build_$name" | sha1sum | cut -c1-12)"
  local d
  for d in "$@"; do key+=" ${KEYS[$d]}"; done
  key="$(echo "$key" | sha1sum | cut -c1-16)"
  KEYS[$name]="$key"
  if [ -f "$PREFIX/stamps/$name" ] && [ "$(cat "$PREFIX/stamps/$name")" = "$key" ]; then
    return 1
  fi
  return 0
}
done_lib() { mkdir -p "$PREFIX/stamps"; echo "${KEYS[$1]}" >"$PREFIX/stamps/$1"; }

# compile_all OUT.a SRC... with CFLAGS in $CC_ARGS: parallel emcc, then emar.
compile_all() {
  local out="$1"
  shift
  local objdir="$WORK/obj-$(basename "$out" .a)"
  rm -rf "$objdir"
  mkdir -p "$objdir"
  local i=0 src
  for src in "$@"; do
    i=$((i + 1))
    printf '%s\0%s\0' "$src" "$objdir/$i-$(basename "$src").o"
  done | xargs -0 -n2 -P "$JOBS" sh -c 'exec '"$CC"' '"${CC_ARGS[*]}"' -c "$0" -o "$1"' \
    || die "compiling $(basename "$out") failed"
  mkdir -p "$PREFIX/lib"
  rm -f "$PREFIX/lib/$out"
  emar rcs "$PREFIX/lib/$out" "$objdir"/*.o
  rm -rf "$objdir"
}

build_zlib() {
  local s
  s="$(unpack zlib)"
  CC=emcc CC_ARGS=("${CFLAGS_WEB[@]}" -w -DHAVE_UNISTD_H -I"$s")
  compile_all libz.a "$s"/{adler32,compress,crc32,deflate,gzclose,gzlib,gzread,gzwrite,infback,inffast,inflate,inftrees,trees,uncompr,zutil}.c
  mkdir -p "$PREFIX/include"
  cp "$s/zlib.h" "$s/zconf.h" "$PREFIX/include/"
}

build_libpng() {
  local s
  s="$(unpack libpng1.6)"
  cp "$s/scripts/pnglibconf.h.prebuilt" "$s/pnglibconf.h"
  CC=emcc CC_ARGS=("${CFLAGS_WEB[@]}" -w -I"$s" -I"$PREFIX/include")
  compile_all libpng.a "$s"/{png,pngerror,pngget,pngmem,pngpread,pngread,pngrio,pngrtran,pngrutil,pngset,pngtrans,pngwio,pngwrite,pngwtran,pngwutil}.c
  cp "$s"/{png.h,pngconf.h,pnglibconf.h} "$PREFIX/include/"
}

build_freetype() {
  local s
  s="$(unpack freetype)"
  emcmake cmake -S "$s" -B "$WORK/freetype-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_C_FLAGS="${CFLAGS_WEB[*]}" \
    -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include" \
    >"$WORK/freetype.log" 2>&1 || die "freetype configure failed ($WORK/freetype.log)"
  cmake --build "$WORK/freetype-build" -j "$JOBS" >>"$WORK/freetype.log" 2>&1 || die "freetype build failed"
  cmake --install "$WORK/freetype-build" >>"$WORK/freetype.log" 2>&1
}

build_sdl2() {
  local s
  s="$(unpack libsdl2)"
  # SDL ships its emscripten configuration (include/SDL_config_emscripten.h):
  # compile the portable core and the emscripten/dummy backends directly,
  # which is what a CMake configure with emcc would pick, minus minutes of probes.
  local dirs=(. atomic audio audio/emscripten audio/disk audio/dummy cpuinfo dynapi events file
    filesystem/emscripten haptic haptic/dummy joystick joystick/emscripten joystick/virtual hidapi
    loadso/dlopen locale locale/emscripten misc misc/emscripten power power/emscripten render
    render/opengles2 render/software sensor sensor/dummy stdlib thread timer timer/unix video
    video/emscripten video/dummy video/yuv2rgb main/dummy)
  if [ "$VARIANT" = mt ]; then dirs+=(thread/pthread); else dirs+=(thread/generic); fi
  local srcs=() d
  for d in "${dirs[@]}"; do
    [ -d "$s/src/$d" ] && srcs+=("$s/src/$d"/*.c)
  done
  CC=emcc CC_ARGS=("${CFLAGS_WEB[@]}" -w -I"$s/include" -I"$s/src")
  compile_all libSDL2.a "${srcs[@]}"
  mkdir -p "$PREFIX/include/SDL2"
  cp "$s"/include/*.h "$PREFIX/include/SDL2/"
}

build_sdl2_image() {
  local s
  s="$(unpack libsdl2-image)"
  CC=emcc CC_ARGS=("${CFLAGS_WEB[@]}" -w -I"$s" -I"$s/include" -I"$PREFIX/include" -I"$PREFIX/include/SDL2"
    -DLOAD_PNG -DSDL_IMAGE_SAVE_PNG=1 -DUSE_STBIMAGE=0)
  # Every format file: IMG.c names each one's detector; only PNG is enabled.
  local dir="$s/src"
  [ -f "$dir/IMG.c" ] || dir="$s"
  local srcs=()
  local f
  for f in "$dir"/IMG*.c; do
    case "$f" in *IMG_WIC.c) continue ;; esac
    srcs+=("$f")
  done
  compile_all libSDL2_image.a "${srcs[@]}"
  cp "$(dirname "$(find "$s" -name SDL_image.h | head -1)")/SDL_image.h" "$PREFIX/include/SDL2/"
}

build_sdl2_ttf() {
  local s
  s="$(unpack libsdl2-ttf)"
  CC=emcc CC_ARGS=("${CFLAGS_WEB[@]}" -w -I"$s" -I"$PREFIX/include" -I"$PREFIX/include/SDL2"
    -I"$PREFIX/include/freetype2" -DTTF_USE_HARFBUZZ=0)
  compile_all libSDL2_ttf.a "$s/SDL_ttf.c"
  cp "$s/SDL_ttf.h" "$PREFIX/include/SDL2/"
}

build_sdl2_mixer() {
  local s
  s="$(unpack libsdl2-mixer)"
  # The game's sounds are Ogg Vorbis, decoded by the stb_vorbis copy SDL_mixer
  # carries (no libvorbis to build); WAV stays for files a player adds.
  CC=emcc CC_ARGS=("${CFLAGS_WEB[@]}" -w -I"$s/include" -I"$s/src" -I"$s/src/codecs" -I"$PREFIX/include"
    -I"$PREFIX/include/SDL2" -DMUSIC_WAV -DMUSIC_OGG -DOGG_USE_STB)
  compile_all libSDL2_mixer.a "$s"/src/*.c "$s"/src/codecs/music_wav.c "$s"/src/codecs/load_aiff.c "$s"/src/codecs/load_voc.c \
    "$s"/src/codecs/mp3utils.c "$s"/src/codecs/music_ogg_stb.c
  cp "$s/include/SDL_mixer.h" "$PREFIX/include/SDL2/"
}

build_box2d() {
  local s
  s="$(unpack box2d)"
  CC=em++ CC_ARGS=("${CFLAGS_WEB[@]}" -w -std=c++17 -I"$s/include" -I"$s/src")
  local srcs
  mapfile -t srcs < <(find "$s/src" -name '*.cpp' | sort)
  compile_all libbox2d.a "${srcs[@]}"
  cp -r "$s/include/box2d" "$PREFIX/include/"
}

build_sqlite() {
  local s
  s="$(unpack sqlite3)"
  # The amalgamation is generated by a host build (it needs tclsh).
  mkdir -p "$WORK/sqlite-host"
  (cd "$WORK/sqlite-host" && "$s/configure" --disable-tcl >/dev/null 2>&1 && make -j "$JOBS" sqlite3.c >/dev/null 2>&1) \
    || die "sqlite amalgamation failed"
  local threads=0
  [ "$VARIANT" = mt ] && threads=1
  CC=emcc CC_ARGS=("${CFLAGS_WEB[@]}" -w -DSQLITE_THREADSAFE=$threads -DSQLITE_OMIT_LOAD_EXTENSION
    -DSQLITE_DEFAULT_FOREIGN_KEYS=0 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_MAX_EXPR_DEPTH=10000)
  compile_all libsqlite3.a "$WORK/sqlite-host/sqlite3.c"
  cp "$WORK/sqlite-host/sqlite3.h" "$WORK/sqlite-host/sqlite3ext.h" "$PREFIX/include/" 2>/dev/null \
    || cp "$WORK/sqlite-host/sqlite3.h" "$s/src/sqlite3ext.h" "$PREFIX/include/"
}

build_openssl() {
  local s
  s="$(unpack openssl)"
  local threads=no-threads
  [ "$VARIANT" = mt ] && threads=threads
  (
    cd "$s"
    # Only libcrypto, and of it what the game uses (AES-GCM, SHA-2, HMAC, random
    # bytes) plus what the default provider needs: half the objects, half the time.
    CC=emcc AR=emar RANLIB=emranlib CFLAGS="${CFLAGS_WEB[*]}" ./Configure linux-generic32 no-asm $threads no-shared \
      no-dso no-engine no-tests no-ui-console no-afalgeng no-sock no-cmp no-cms no-ct no-ocsp no-ts no-srp \
      no-comp no-sm2 no-sm3 no-sm4 no-whirlpool no-idea no-mdc2 no-rc2 no-rc4 no-rc5 no-seed \
      no-camellia no-aria no-bf no-cast no-md4 no-legacy --prefix="$PREFIX" >"$WORK/openssl.log" 2>&1 \
      && sed -i 's|^CROSS_COMPILE=.*$|CROSS_COMPILE=|' Makefile \
      && make -j "$JOBS" build_generated >>"$WORK/openssl.log" 2>&1 \
      && {
        # Its generated dependency files now and then go missing under a parallel
        # make ("cannot stat ....d.tmp"); a second pass finishes the rest.
        make -j "$JOBS" libcrypto.a >>"$WORK/openssl.log" 2>&1 \
          || make -j "$JOBS" libcrypto.a >>"$WORK/openssl.log" 2>&1 \
          || make libcrypto.a >>"$WORK/openssl.log" 2>&1
      }
  ) || die "openssl build failed ($WORK/openssl.log)"
  mkdir -p "$PREFIX/include/openssl" "$PREFIX/lib"
  cp "$s"/include/openssl/*.h "$PREFIX/include/openssl/"
  cp "$s/libcrypto.a" "$PREFIX/lib/"
}

# Locales kept in the trimmed ICU data: those a player's browser is likely to
# report for the game's markets, plus root. Everything else (collation,
# break iteration, transliteration, names of languages, regions, units and
# time zones, character names, compatibility normalisation, codepage
# converters and their aliases) is left out: the game formats numbers and
# dates (in GMT, with no zone in the pattern) only.
# (Number formatting reads the currency tree too: it stays, for these locales.)
ICU_KEEP_LOCALES="root en en_001 en_US en_GB en_IN de de_DE de_AT de_CH fr fr_FR fr_CA fr_CH es es_419 es_ES es_MX it it_IT pt pt_BR pt_PT nl ru ja ko zh zh_Hans zh_Hant zh_Hans_CN hi hi_IN tr pl id vi th ar sv"
build_icu() {
  local s
  s="$(unpack icu)"
  [ -d "$s/source" ] || s="$s/icu4c"
  local src="$s/source"
  [ -d "$src" ] || src="$(dirname "$(find "$s" -name configure -path '*source*' | head -1)")"
  local host="$WORK/icu-host" cross="$WORK/icu-web"
  mkdir -p "$host" "$cross/lib" "$cross/bin"
  # A cross build wants a host build beside it, but only for the tools that
  # build data; the web build takes Debian's prebuilt data and trims it with
  # Debian's icupkg (icu-devtools, the same ICU), so the host side is just its
  # configuration (config/icucross.mk), not minutes of compiling.
  (cd "$host" && "$src/configure" --disable-tests --disable-samples --disable-extras --disable-icuio \
    --disable-layoutex --enable-static --disable-shared >"$WORK/icu-host.log" 2>&1 \
    && make config/icucross.mk config/icucross.inc >>"$WORK/icu-host.log" 2>&1) \
    || die "icu host configuration failed ($WORK/icu-host.log)"
  (cd "$cross" && CPPFLAGS="-DICU_DATA_DIR=\\\"/icu\\\" -DU_CHARSET_IS_UTF8=1 -DUCONFIG_NO_FILE_IO=0" \
    CFLAGS="${CFLAGS_WEB[*]}" CXXFLAGS="${CFLAGS_WEB[*]} -std=c++17" emconfigure "$src/configure" --host=i686-pc-linux-gnu \
    --with-cross-build="$host" --enable-static --disable-shared --disable-tools --disable-tests \
    --disable-samples --disable-extras --disable-icuio --disable-layoutex --disable-dyload \
    --with-data-packaging=archive --prefix="$PREFIX" >"$WORK/icu-web.log" 2>&1 \
    && emmake make -j "$JOBS" -C stubdata >>"$WORK/icu-web.log" 2>&1 \
    && emmake make -j "$JOBS" -C common >>"$WORK/icu-web.log" 2>&1 \
    && emmake make -j "$JOBS" -C i18n >>"$WORK/icu-web.log" 2>&1) || die "icu web build failed ($WORK/icu-web.log)"
  mkdir -p "$PREFIX/lib" "$PREFIX/include/unicode" "$PREFIX/share/icu"
  # The data comes from a file (/icu in the page's file system), so the data
  # library is ICU's empty stub.
  cp "$cross"/lib/libicuuc.a "$cross"/lib/libicui18n.a "$PREFIX/lib/"
  cp "$cross"/stubdata/libicudata.a "$PREFIX/lib/" 2>/dev/null || cp "$cross"/lib/libicudata.a "$PREFIX/lib/"
  cp "$src"/common/unicode/*.h "$src"/i18n/unicode/*.h "$PREFIX/include/unicode/"
  # Trimmed data: list the full archive, keep what number and date formatting reads.
  local dat
  dat="$(find "$src/data/in" -name 'icudt*l.dat' | head -1)"
  local name
  name="$(basename "$dat")"
  local icupkg
  icupkg="$(command -v icupkg || echo /usr/sbin/icupkg)"
  [ -x "$icupkg" ] || die "icupkg missing (icu-devtools)"
  "$icupkg" -l "$dat" >"$WORK/icu-all.txt"
  local keep_re="^(root|${ICU_KEEP_LOCALES// /|})\\.res\$"
  awk -v keep="$keep_re" '
    { item = $0; base = item; sub(/^.*\//, "", base) }
    item ~ /^(coll|brkitr|translit|lang|region|unit|rbnf|zone)\// { print; next }
    item ~ /\.(cnv|spp|cfu|dict|brk|nrm)$/ && item !~ /^nfc\.nrm$/ { print; next }
    item ~ /^(unames|cnvalias|ulayout|tzdbNames)\.(icu|res)$/ { print; next }
    item ~ /\// && item ~ /\.res$/ && base !~ keep && base !~ /^(pool|res_index|tzdbNames|timezoneTypes|metaZones|windowsZones|supplementalData|numberingSystems|plurals|dayPeriods|genderList|grammaticalFeatures|keyTypeData|pluralRanges|units|zoneinfo64|likelySubtags|icuver|icustd|currencyNumericCodes|langInfo|metadata)\.res$/ { print; next }
    item !~ /\// && item ~ /\.res$/ && base !~ keep && base !~ /^(pool|res_index|tzdbNames|timezoneTypes|metaZones|windowsZones|supplementalData|numberingSystems|plurals|dayPeriods|genderList|grammaticalFeatures|keyTypeData|pluralRanges|units|zoneinfo64|likelySubtags|icuver|icustd|currencyNumericCodes|langInfo|metadata)\.res$/ { print; next }
  ' "$WORK/icu-all.txt" >"$WORK/icu-drop.txt"
  cp "$dat" "$WORK/$name"
  "$icupkg" -r "$WORK/icu-drop.txt" "$WORK/$name" >/dev/null
  cp "$WORK/$name" "$PREFIX/share/icu/$name"
}

build_gtest() {
  local s=/usr/src/googletest
  [ -d "$s/googletest/src" ] || die "googletest sources missing (libgtest-dev)"
  CC=em++ CC_ARGS=("${CFLAGS_WEB[@]}" -w -std=c++17 -fexceptions -I"$s/googletest/include" -I"$s/googletest" -I"$s/googlemock/include" -I"$s/googlemock")
  compile_all libgtest.a "$s/googletest/src/gtest-all.cc"
  compile_all libgtest_main.a "$s/googletest/src/gtest_main.cc"
  compile_all libgmock.a "$s/googlemock/src/gmock-all.cc"
  mkdir -p "$PREFIX/include"
  cp -r "$s/googletest/include/gtest" "$s/googlemock/include/gmock" "$PREFIX/include/"
}

# Header-only libraries: the Debian headers themselves, copied so that no other
# host header is on the web build's include path.
build_headers() {
  mkdir -p "$PREFIX/include"
  local d
  for d in nlohmann spdlog fmt CLI; do
    [ -d "/usr/include/$d" ] || die "/usr/include/$d missing"
    rm -rf "${PREFIX:?}/include/$d"
    cp -r "/usr/include/$d" "$PREFIX/include/"
  done
}

dpkg_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo none; }

build_deps() {
  PREFIX="$CACHE/deps-em$EMCC_VERSION-$VARIANT"
  WORK="$CACHE/work-$VARIANT"
  mkdir -p "$PREFIX"
  # One builder at a time per variant: two runs would share the work folder.
  exec 9>"$CACHE/lock-$VARIANT"
  if ! flock -n 9; then
    log "waiting for another web.sh building the $VARIANT libraries"
    flock 9
  fi
  mkdir -p "$WORK"
  local t0=$SECONDS
  step() {  # step NAME VERSION DEPS...
    local name="$1"
    if need_lib "$@"; then
      local t=$SECONDS
      log "building $name ($2)"
      "build_$name"
      done_lib "$name"
      log "  $name: $((SECONDS - t)) s"
    fi
  }
  step zlib "$(src_version zlib)"
  step libpng "$(src_version libpng1.6)" zlib
  step freetype "$(src_version freetype)" zlib
  step sdl2 "$(src_version libsdl2)"
  step sdl2_image "$(src_version libsdl2-image)" sdl2 libpng
  step sdl2_ttf "$(src_version libsdl2-ttf)" sdl2 freetype
  step sdl2_mixer "$(src_version libsdl2-mixer)" sdl2
  step box2d "$(src_version box2d)"
  step sqlite "$(src_version sqlite3)"
  step openssl "$(src_version openssl)"
  step icu "$(src_version icu) $ICU_KEEP_LOCALES"
  step gtest "$(dpkg_version libgtest-dev)"
  step headers "$(dpkg_version nlohmann-json3-dev) $(dpkg_version libspdlog-dev) $(dpkg_version libfmt-dev) $(dpkg_version libcli11-dev)"
  rm -rf "$WORK"
  flock -u 9
  log "libraries ready in $PREFIX ($((SECONDS - t0)) s)"
}

# ---------------------------------------------------------------- content
# The cook tools (rsvg-convert, soundgen) run on the host: a small host build
# with only the tools, or the cooked folder of an existing desktop build.
cook_content() {
  if [ -n "${GAME_WEB_COOKED_FROM:-}" ]; then
    [ -d "$GAME_WEB_COOKED_FROM/content" ] || die "$GAME_WEB_COOKED_FROM/content missing"
    COOKED="$GAME_WEB_COOKED_FROM/content"
    return
  fi
  log "cooking content (host build in $HOST_DIR)"
  cmake -S "$ROOT" -B "$HOST_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DGAME_BUILD_TESTS=OFF -DGAME_BUILD_BENCH=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
  cmake --build "$HOST_DIR" -j "$JOBS" --target cook_content >/dev/null
  COOKED="$HOST_DIR/content"
}

# ---------------------------------------------------------------- the game
build_game() {
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  emcmake cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DGAME_WEB_DEPS="$PREFIX" -DGAME_WEB_COOKED_DIR="$COOKED" -DGAME_WEB_THREADS="$([ "$VARIANT" = mt ] && echo ON || echo OFF)" \
    -DGAME_BUILD_BENCH=OFF "${launcher[@]}" ${GAME_WEB_CMAKE_ARGS:-} >/dev/null  # e.g. CI's unity build
  cmake --build "$BUILD_DIR" -j "$JOBS"
}

main() {
  local only_deps=0
  VARIANT="${GAME_WEB_VARIANT:-st}"
  while [ $# -gt 0 ]; do
    case "$1" in
      --serve) serve ;;
      --deps) only_deps=1 ;;
      --threads) VARIANT=mt; BUILD_DIR="${GAME_WEB_BUILD_DIR:-$ROOT/build-web-mt}" ;;  # the pthread build (--threads --serve serves it)
      -h | --help) sed -n '2,17p' "$0"; exit 0 ;;
      *) die "unknown option $1" ;;
    esac
    shift
  done
  local t0=$SECONDS
  remove_stale_system_list
  install_tools
  EMCC_VERSION="$(emcc --version | head -1 | sed -E 's/.* ([0-9]+\.[0-9]+\.[0-9]+).*/\1/')"
  if [ "$VARIANT" = mt ]; then
    CFLAGS_WEB+=(-pthread)
    BUILD_DIR="${GAME_WEB_BUILD_DIR:-$ROOT/build-web-mt}"
  fi
  build_deps
  [ "$only_deps" = 1 ] && exit 0
  cook_content
  build_game
  log "done in $((SECONDS - t0)) s: $BUILD_DIR"
}

main "$@"
