#!/usr/bin/env bash
# Installs every Debian package the program, its tests and benchmarks need. Safe to run again.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qtbase5-dev libqt5sql5-sqlite libqt5sql5-psql libqt5svg5-dev qttools5-dev qttranslations5-l10n
  libqgis-dev qgis-providers libgdal-dev gdal-bin libgeos-dev libproj-dev
  libkreport3-dev libkreport-data libkproperty-data libqpdf-dev libzip-dev libquazip1-qt5-dev
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth poppler-utils postgresql libpq-dev locales vsftpd openssl zip python3 python3-dbfread python3-openpyxl
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The test server speaks French, as an agency's server may: what it says is read by its codes,
# never by its words. A machine where the locale cannot be made skips those tests, saying so.
if ! locale -a 2>/dev/null | grep -qix 'fr_FR.utf-\?8'; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  { $SUDO sed -i 's/^# *\(fr_FR.UTF-8 UTF-8\)/\1/' /etc/locale.gen &&
    { grep -q '^fr_FR.UTF-8 UTF-8' /etc/locale.gen || echo 'fr_FR.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null; } &&
    $SUDO locale-gen >/dev/null; } || echo "fr_FR.UTF-8 could not be made: the tests on a French server are skipped" >&2
fi
