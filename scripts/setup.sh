#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need,
# only when one is missing.
set -euo pipefail

# wx3.2-i18n carries the framework's Chinese texts (stock buttons, message
# boxes), which the program loads whatever the environment's locale.
# python3 and openssl serve the update tests' local HTTPS server with its
# throw-away certificate. python3-openpyxl reads the exported workbooks back
# in the tests, and LibreOffice (calc, no GUI) opens them all once more.
# poppler-utils renders and reads the PDF that the print tests print to.
# clang builds the test command's sanitized build (in two thirds of GCC's
# time), checks that each file compiles on its own (scripts/check-includes.sh)
# and builds the libFuzzer harnesses; its sanitizer and libFuzzer runtimes
# are a package of their own (libclang-rt-dev), which clang only recommends.
packages=(
  build-essential cmake ninja-build ccache mold pkg-config git
  libwxgtk3.2-dev libwxgtk-webview3.2-dev libgtk-3-dev libgdk-pixbuf-2.0-dev libx11-dev libxtst-dev wx3.2-i18n libcairo2-dev libpango1.0-dev
  libsqlite3-dev libmuparser-dev libdxflib-dev libxlsxwriter-dev
  libminizip-dev zlib1g-dev libcurl4-openssl-dev libexpat1-dev libfreexl-dev libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-noto-cjk librecad-data
  python3 openssl python3-openpyxl libreoffice-calc-nogui
  poppler-utils clang libclang-rt-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Node.js runs the DWG converter (tools/dwg2dxf). Debian's nodejs and npm
# are taken unless a node with its own npm is there already.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)

if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The DWG converter's one package, at the version pinned in its lock file;
# installed again only when the lock file changes.
converter="$(cd "$(dirname "$0")/.." && pwd)/tools/dwg2dxf"
if ! cmp -s "$converter/package-lock.json" "$converter/node_modules/.brevanta-installed-lock" 2>/dev/null; then
  (cd "$converter" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$converter/package-lock.json" "$converter/node_modules/.brevanta-installed-lock"
fi
