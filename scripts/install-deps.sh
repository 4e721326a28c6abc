#!/usr/bin/env bash
# Installs the Debian 12 packages the game needs, only those missing.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libbox2d-dev
  nlohmann-json3-dev libcurl4-openssl-dev libsqlite3-dev libspdlog-dev libcli11-dev
  libssl-dev libicu-dev libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  librsvg2-bin fonts-dejavu-core ca-certificates
  librestinio-dev libasio-dev libfmt-dev libhttp-parser-dev
  clang-14 libclang-rt-14-dev clang-format
  xvfb xauth
  curl
)
# The server's scaled-out storage and rank index, their throwaway CI servers, and the load benchmark.
PACKAGES+=(libpq-dev libhiredis-dev postgresql-15 redis-server wrk nginx)
# Cooking content: Ogg Vorbis sounds (oggenc), subset fonts (pyftsubset, and
# fontTools for the coverage test), quantised web art (pngquant), precompressed
# web files (brotli).
PACKAGES+=(vorbis-tools fonttools pngquant brotli)
# The web backend test reads the server's SQLite storage.
PACKAGES+=(sqlite3)
# CI links with lld: quicker than the default linker on the large test executables.
PACKAGES+=(lld)
# A Java VM in-process (jni.h, libjvm, javac) for the JNI Android bridge's test.
PACKAGES+=(default-jdk-headless)
# The operator console's password hashes (argon2id).
PACKAGES+=(libargon2-dev)
# promtool (check metrics / check rules) for the server's exposition and alert rules.
PACKAGES+=(prometheus)
# The console's and the web build's browser tests: Debian's Chromium driven from
# node (npm installs the pinned client into a cache). A machine that already has
# a node of its own (another vendor's packages) keeps it: Debian's npm would ask
# for Debian's node in its place.
PACKAGES+=(chromium)
command -v npm >/dev/null || PACKAGES+=(nodejs npm)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
