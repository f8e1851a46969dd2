#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the tools and the benchmarks need.
# Idempotent: does nothing when everything is present.
set -euo pipefail

PACKAGES=(
    # toolchain
    g++ clang libclang-rt-14-dev lld cmake ninja-build ccache pkg-config make
    # test and benchmark frameworks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # libraries the code links against
    libplist-dev libexpat1-dev uuid-dev libicu-dev zlib1g-dev libssl-dev
    libusb-1.0-0-dev libavahi-client-dev libtiff-dev libjpeg62-turbo-dev libcharls-dev
    # tools the tests check against
    libtiff-tools libxml2-utils python3 qpdf
    # numpy: reference runs (run-length lines) and matrix products (PDF utilities)
    python3-numpy
    # Pillow reads the BMP RLE test files
    python3-pil
    # ImageMagick writes the BMP RLE8 test files (convert-im6.q16)
    imagemagick
    # jbig2dec decodes the JBIG2 test encoder's streams beside our decoder
    jbig2dec
    # libjbig2dec: the JBIG2 benchmark's reference decoder
    libjbig2dec0-dev
    # netpbm reads back the PNM files of the image library's test driver
    netpbm
    # keychain: the Secret Service client library
    libsecret-1-dev
    # keychain tests: a private session bus, a keyring daemon and the command-line client
    libsecret-tools
    gnome-keyring
    dbus
    # property-list converter the user-defaults and archive tests read files with
    libplist-utils
    # the private test network: its own system bus (dbus, above) and mDNS daemon (tools/testnet)
    avahi-daemon
    avahi-utils
    iproute2
    procps
    # the emulated USB device for the libusb back end's tests
    libumockdev-dev
    umockdev
    # OpenCV's core: oracle of the look-up table tests, reference of the LUT and pixel-operation
    # benchmarks
    libopencv-core-dev
    # pypdf: standard security handler reference; cryptography: RC4 and AES reference
    python3-pypdf
    python3-cryptography
    # djpeg, cjpeg and jpegtran read and make the JPEG codec's test streams
    libjpeg-turbo-progs
    # OpenCV's resize is the reference of the cubic row-scaling tests and benchmark
    libopencv-imgproc-dev
    # libvips' vips_reduceh is a reference of the scaling benchmark
    libvips-dev
    # lha (lhasa) extracts the KVD compressor's -lh4- streams and checks their CRC
    lhasa
    # libjpeg-turbo's YUV encoder and decoder: oracle of the colour matrix tests and benchmark
    libturbojpeg0-dev
    # MagickCore's Floyd-Steinberg remap: reference of the error-diffusion benchmark
    libmagickcore-6.q16-dev
    # LittleCMS 2: oracle of the colour point converter tests, reference of the plan benchmark
    liblcms2-dev
    # openssl asn1parse reads the KVD security and signature DER encodings back
    openssl
    # pdfimages, pdftoppm, pdfinfo and pdfsig read the PDF maker's files back
    poppler-utils
    # pahole shows the interface library's record layouts as a C compiler lays them out
    dwarves
    # libpng: the "public.png" image destination of the scanner module's image writer
    libpng-dev
    # Qt 6 Widgets under the window layer; DejaVu gives offscreen screenshots their text;
    # xvfb-run (xvfb, xauth) for the cross-process clipboard test (Pillow, above, checks
    # screenshots)
    qt6-base-dev
    fonts-dejavu-core
    xvfb
    xauth
    # the real-X harness of the window layer: XTest input (xdotool), a small window manager
    # (openbox) and screenshots of failed steps (xwd in x11-apps)
    xdotool
    # xmodmap: keys of their own for the letters the harness types that the keyboard map lacks
    x11-xserver-utils
    openbox
    x11-apps
    # CID maps for pdftotext of the OCR layer's CJK fonts; glyph list and Helvetica-metric AFMs
    # as oracles of the font tables; libhpdf as the reference of the PDF writer benchmark
    poppler-data
    python3-fonttools
    fonts-urw-base35
    libhpdf-dev
    # the version-2 sRGB profile of PDF/A-1b output intents (colord-data's sRGB is version 4)
    icc-profiles-free
    # dcmtk's dcmcjpeg and dcmdjpeg and pydicom: outside coder of the lossless JPEG tests
    dcmtk python3-pydicom
    # dcmtk's lossless JPEG codec library: reference of the lossless benchmark
    libdcmtk-dev
    # libcsv as the reference of the interface library's CSV import benchmark
    libcsv-dev
    # pycryptodome: the Blowfish and triple-DES oracle of the command cipher tests
    python3-pycryptodome
    # libcups (print-dialog host) and a private scheduler for its tests
    libcups2-dev cups-daemon cups-client cups-ipp-utils
    # picture conversion of the print-dialog framework: Qt's TIFF reader and writer, giflib,
    # OpenJPEG; python3-cups and opj_decompress check its PPD constraints and JPEG 2000 files
    qt6-image-formats-plugins libgif-dev libopenjp2-7-dev python3-cups libopenjp2-tools
    # libqpdf: the linearizing reference of the linearized PDF writer benchmark
    libqpdf-dev
    # the grapheme oracle of the input-filter tests
    python3-regex
    # the watermark panel finds its metric-compatible faces (fonts-urw-base35) through fontconfig
    fontconfig
    # the editor's LDAP import: the directory client library and its SASL layer
    libldap-dev libsasl2-dev
    # LDAP tests: a private directory server each test starts itself, and the command-line
    # client that cross-checks its answers (no system server: see the debconf answer below)
    slapd ldap-utils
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
# The directory server package must not configure or start a system-wide server.
echo 'slapd slapd/no_configuration boolean true' | $SUDO debconf-set-selections
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
