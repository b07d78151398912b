#!/usr/bin/env bash
# The encoder's corresponding source, as its license asks: the Debian source
# packages it was built from, with the build script and its patches, in one
# tar beside the zip.
#   source.sh ENCODERDIR OUT.tar
set -euo pipefail
encoder=$1
out=$(realpath -m "$2")
name=$(basename "$out" .tar)
rm -f "$out"
tar -C "$encoder" --transform "s,^source,$name," --sort=name --owner=0 --group=0 --numeric-owner \
  --mtime=@0 -cf "$out" source
