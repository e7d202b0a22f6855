#!/usr/bin/env bash
# Installs the Debian packages a task needs, and only those that dpkg says are missing. Quiet when
# nothing is missing.
#   scripts/setup.sh          building, running and testing (make build, make run, make test)
#   scripts/setup.sh clang    the clang compiler with its sanitizer and fuzzer runtime (make tsan, make fuzz)
#   scripts/setup.sh format   clang-format alone (make format, make format-check)
#   scripts/setup.sh package  the Debian packaging tools and validators (make package; make test's
#                             package test needs them too, so the build task installs them as well)
#   scripts/setup.sh artwork  rsvg-convert, for tools/render-icons.sh
set -euo pipefail

task=${1:-build}
# CPack's DEB generator needs dpkg-dev (dpkg-shlibdeps), file and binutils (objcopy, readelf).
packaging=(dpkg-dev file binutils lintian appstream desktop-file-utils)
case "$task" in
  build)
    packages=(
      "${packaging[@]}"
      cmake ninja-build g++ make pkg-config
      qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-image-formats-plugins libgl-dev
      libgtest-dev libgmock-dev libbenchmark-dev
      libxlsxwriter-dev python3-openpyxl libsodium-dev python3-icalendar libzip-dev
      fonts-dejavu-core xdg-utils
      poppler-utils
      qt6-translations-l10n
      desktop-file-utils libxml2-utils
      clang-format
    ) ;;
  clang) packages=(clang) ;;
  format) packages=(clang-format) ;;
  package) packages=("${packaging[@]}") ;;
  artwork) packages=(librsvg2-bin) ;;
  *) echo "usage: $0 [build|clang|format|package|artwork]" >&2; exit 2 ;;
esac

run() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
updated=0
install_missing() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  if [ $updated -eq 0 ]; then
    run env DEBIAN_FRONTEND=noninteractive apt-get update -qq </dev/null
    updated=1
  fi
  run env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}

install_missing "${packages[@]}"

if [ "$task" = clang ]; then
  # The runtime's package carries clang's major version (libclang-rt-14-dev with Debian 12's clang);
  # releases that ship the runtime inside clang's own packages have no such package.
  version=$(clang -dumpversion | cut -d. -f1)
  runtime="libclang-rt-${version}-dev"
  if dpkg -s "$runtime" >/dev/null 2>&1 || apt-cache show "$runtime" >/dev/null 2>&1; then
    install_missing "$runtime"
  fi
fi
