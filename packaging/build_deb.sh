#!/usr/bin/env bash
# Builds the Debian package as a packager would: the programs alone, with Debian's build flags
# and all of its hardening (bindnow included), and the time of the last commit on every file, so
# that two builds of one commit give the same bytes. Prints the package's path on its last line.
# Usage: packaging/build_deb.sh [BUILD_DIRECTORY]    (default build-deb, in the source tree)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# The preprocessor's flags (the fortified headers) go to the compiler as Debian's tools pass them.
export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF
cmake --build "$build"
(cd "$build" && cpack -G DEB)
version=$(sed -n 's/^set(ZUMGRADE_VERSION \(.*\))$/\1/p' CMakeLists.txt)
echo "$(pwd)/$build/zumgrade_${version}-1_$(dpkg --print-architecture).deb"
