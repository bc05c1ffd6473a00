#!/usr/bin/env bash
# Makes the three files to publish on the update server from a build:
#   KaldoLastVer2.zip      the program file and the version file
#   KaldoLastVer2.zip.sig  the Ed25519 signature of the whole package (private key of the packager)
#   KaldoVer.txt           the version file the workstations read at start
# Usage: scripts/make-update-package.sh <program file> <version a.b.c.d> <private key PEM> <output folder>
# A key pair is made once with:
#   openssl genpkey -algorithm ed25519 -out kaldo-update.key
#   openssl pkey -in kaldo-update.key -pubout -out kaldo-update.pub   (the workstations' MiseAJour/ClePublique)
set -euo pipefail
if [ $# -ne 4 ]; then
  sed -n '2,9p' "$0" >&2
  exit 2
fi
program=$1 version=$2 key=$3 out=$4
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "version a.b.c.d attendue : $version" >&2; exit 2; }
mkdir -p "$out"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$program" "$stage/DUZEZEVA2018"
chmod 755 "$stage/DUZEZEVA2018"
printf 'Kaldo Géomatique\r\n%s\r\n' "$version" > "$stage/KaldoVer.txt"
(cd "$stage" && zip -q -X package.zip DUZEZEVA2018 KaldoVer.txt)
openssl pkeyutl -sign -rawin -inkey "$key" -in "$stage/package.zip" -out "$stage/package.zip.sig"
mv "$stage/package.zip" "$out/KaldoLastVer2.zip"
mv "$stage/package.zip.sig" "$out/KaldoLastVer2.zip.sig"
cp "$stage/KaldoVer.txt" "$out/KaldoVer.txt"
echo "$out: KaldoLastVer2.zip, KaldoLastVer2.zip.sig, KaldoVer.txt ($version)"
