#!/usr/bin/env bash
# Builds the Debian package from the source release the way Debian does:
# dpkg-buildpackage in a scratch folder, with debian/ doing the work.
#   deb.sh SOURCE.tar.xz OUT.deb
# The build's log is kept beside the package, with .build for .deb.
# JOBS (default: the number of processors) sets the build's parallelism.
set -euo pipefail
tarball=$(realpath "$1")
out=$(realpath -m "$2")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar -xJf "$tarball" -C "$work"
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d)

log="${out%.deb}.build"
if ! (cd "$src" &&
      DEB_BUILD_OPTIONS="nocheck noautodbgsym parallel=${JOBS:-$(nproc)}" \
      dpkg-buildpackage -b -us -uc) >"$log" 2>&1; then
  cat "$log" >&2
  echo "deb.sh: dpkg-buildpackage failed" >&2
  exit 1
fi
debs=("$work"/vorelda_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "deb.sh: expected one package, got: ${debs[*]}" >&2; exit 1; }
cp "${debs[0]}" "$out"
