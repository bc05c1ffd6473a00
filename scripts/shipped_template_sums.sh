#!/usr/bin/env bash
# Writes resources/shipped_templates.sha256: the SHA-256 of every version of every default
# template the program has shipped (the current ones included), one "<sum> <name>" a line, from
# the git history of resources/templates and resources/billing. At start the program replaces a
# data root's template that is still byte for byte one of these by the current one. Run it again
# after committing a changed template (a test fails while the current version is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
out=resources/shipped_templates.sha256
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
git log --format= --raw --no-abbrev --no-renames HEAD -- resources/templates resources/billing \
  | awk '$1 ~ /^:/ && $4 !~ /^0+$/ && $6 ~ /\.rtm$/ { print $4, $6 }' \
  | sort -u \
  | while read -r blob path; do
      printf '%s %s\n' "$(git cat-file blob "$blob" | sha256sum | cut -d' ' -f1)" "$(basename "$path")"
    done >"$tmp"
# The working tree's templates too, so that a template changed but not yet committed is listed.
for f in resources/templates/*.rtm resources/billing/*.rtm; do
  printf '%s %s\n' "$(sha256sum <"$f" | cut -d' ' -f1)" "$(basename "$f")"
done >>"$tmp"
LC_ALL=C sort -k2,2 -k1,1 -u "$tmp" >"$out"
echo "$(wc -l <"$out") versions of $(cut -d' ' -f2 "$out" | sort -u | wc -l) templates in $out"
