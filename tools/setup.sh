#!/usr/bin/env bash
# Makes sure this Debian machine has what building Zumgrade and its tests needs: installs the
# packages that are missing with apt-get (as root, or through sudo), in one line saying which.
# When everything is there it does nothing and prints nothing. When it cannot install, it names
# the packages and the command that installs them, and exits with status 1.
#
# Usage: tools/setup.sh             check, and install what is missing
#        tools/setup.sh --list      the whole table: package, whether a fresh machine ships it,
#                                   what it is for
#        tools/setup.sh --not-shipped
#                                   the packages a fresh machine lacks, one a line (CI removes
#                                   them to prove that this script provides them)
set -euo pipefail

# The build's packages, the one list of them: package, how to tell it is there (a command on the
# PATH, or a file pattern), whether a fresh machine of ours (the image CI runs on) ships it, and
# what it is for.
packages=(
  "cmake              command:cmake                              yes      configures the build"
  "ninja-build        command:ninja                              yes      runs the build"
  "g++                command:g++                                yes      compiles everything"
  "nlohmann-json3-dev file:/usr/include/nlohmann/json.hpp        no       the JSON forms of zumdump and zumgrade --check"
  "scdoc              command:scdoc                              no       the manual pages (without it the build leaves them out)"
  "libgtest-dev       file:/usr/include/gtest/gtest.h            yes      the tests"
  "libgmock-dev       file:/usr/include/gmock/gmock.h            yes      the tests"
  "libbenchmark-dev   file:/usr/include/benchmark/benchmark.h    yes      the benchmarks"
  "tmux               command:tmux                               yes      the tests of what the programs draw on a terminal"
  "man-db             command:man                                yes      the tests that render the manual pages"
  "jq                 command:jq                                 yes      the tests that run the manual pages' JSON examples"
)

field() { awk -v n="$2" '{print $n}' <<<"$1"; }
purpose() { awk '{$1 = $2 = $3 = ""; sub(/^ +/, ""); print}' <<<"$1"; }

is_there() {
  local probe=$1
  case $probe in
    command:*) command -v "${probe#command:}" >/dev/null 2>&1 ;;
    file:*) compgen -G "${probe#file:}" >/dev/null ;;
    *) echo "setup.sh: unknown probe $probe" >&2; return 2 ;;
  esac
}

case ${1:-} in
  --list)
    printf '%-20s %-8s %s\n' package shipped "needed for"
    for entry in "${packages[@]}"; do
      printf '%-20s %-8s %s\n' "$(field "$entry" 1)" "$(field "$entry" 3)" "$(purpose "$entry")"
    done
    exit 0 ;;
  --not-shipped)
    for entry in "${packages[@]}"; do
      [ "$(field "$entry" 3)" = no ] && field "$entry" 1
    done
    exit 0 ;;
  "") ;;
  *) echo "usage: tools/setup.sh [--list | --not-shipped]" >&2; exit 64 ;;
esac

missing=()
for entry in "${packages[@]}"; do
  is_there "$(field "$entry" 2)" || missing+=("$(field "$entry" 1)")
done
[ ${#missing[@]} -eq 0 ] && exit 0

install_command="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  as_root=(none)
fi
if [ "${as_root[*]}" = none ] || ! command -v apt-get >/dev/null 2>&1; then
  echo "setup.sh: the build needs these packages: ${missing[*]}; install them as root with: $install_command" >&2
  exit 1
fi

echo "setup.sh: installing ${missing[*]}"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export DEBIAN_FRONTEND=noninteractive
if ! { "${as_root[@]}" apt-get update -q && "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; } \
  >"$log" 2>&1; then
  tail -n 20 "$log" >&2
  echo "setup.sh: could not install ${missing[*]}; install them as root with: $install_command" >&2
  exit 1
fi
