#!/usr/bin/env bash
# Builds the Debian package from the Linux build's install rules:
#   deb.sh BUILD_DIR CONTROL OUT.deb
# CONTROL is the control file with %SHLIBS% and %SIZE% still to fill.
set -euo pipefail
build=$1
control=$2
out=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/debian/vorelda"

DESTDIR="$root" cmake --install "$build" --prefix /usr --strip >/dev/null
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod go-w {} +

# dpkg-shlibdeps reads debian/control of the folder it runs in.
printf 'Source: vorelda\n\nPackage: vorelda\nArchitecture: any\n' >"$work/debian/control"
shlibs=$(cd "$work" && dpkg-shlibdeps -O -e"$root/usr/bin/vorelda" 2>/dev/null |
         sed -n 's/^shlibs:Depends=//p')
[ -n "$shlibs" ] || { echo "deb.sh: no shared library dependencies found" >&2; exit 1; }
size=$(du -k -s "$root" | cut -f1)

mkdir -m 0755 "$root/DEBIAN"
sed -e "s|%SHLIBS%|$shlibs|" -e "s|%SIZE%|$size|" "$control" >"$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

dpkg-deb --root-owner-group -Zxz --build "$root" "$out" >/dev/null
