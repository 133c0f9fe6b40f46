#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a desktop finds there: both programs,
# the launcher entry, the icon at every size, the software-centre description and the man page,
# the entry and the description as their validators read them.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
expect() {
  if [ ! -s "$prefix/$1" ]; then
    echo "missing after install: $1"
    status=1
  fi
}
expect bin/tonlark
expect bin/tonlark-actions
expect share/applications/app.tonlark.Tonlark.desktop
expect share/metainfo/app.tonlark.Tonlark.metainfo.xml
expect share/man/man1/tonlark-actions.1
expect share/icons/hicolor/scalable/apps/app.tonlark.Tonlark.svg
for size in 16 22 24 32 48 64 128 256 512; do
  expect "share/icons/hicolor/${size}x${size}/apps/app.tonlark.Tonlark.png"
done
for program in tonlark tonlark-actions; do
  [ -x "$prefix/bin/$program" ] || { echo "not executable: bin/$program"; status=1; }
done
grep -qx 'Categories=AudioVideo;Audio;Mixer;' "$prefix/share/applications/app.tonlark.Tonlark.desktop" ||
  { echo "the desktop entry lacks its categories"; status=1; }
grep -qx 'Icon=app.tonlark.Tonlark' "$prefix/share/applications/app.tonlark.Tonlark.desktop" ||
  { echo "the desktop entry does not name the installed icon"; status=1; }

desktop-file-validate "$prefix/share/applications/app.tonlark.Tonlark.desktop" || status=1
appstreamcli validate --no-net "$prefix/share/metainfo/app.tonlark.Tonlark.metainfo.xml" || status=1
exit $status
