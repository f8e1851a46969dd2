#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the tools and the benchmarks need.
# Idempotent: does nothing when everything is present.
set -euo pipefail

PACKAGES=(
    # toolchain
    g++ clang libclang-rt-14-dev cmake ninja-build ccache pkg-config make
    # test and benchmark frameworks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # libraries the code links against
    libplist-dev libexpat1-dev uuid-dev libicu-dev zlib1g-dev libssl-dev
    libusb-1.0-0-dev libavahi-client-dev libtiff-dev libjpeg62-turbo-dev libcharls-dev
    # tools the tests check against
    libtiff-tools libxml2-utils python3 qpdf
    # numpy: reference matrix products of the PDF utility tests
    python3-numpy
    # Pillow: palette, RGBA, CMYK and Lab TIFF files for the page-information tests
    python3-pil
)

missing=()
for pkg in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
