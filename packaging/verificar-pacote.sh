#!/usr/bin/env bash
# Checks the launcher entry and the AppStream metadata, then that the Debian
# package built by `make package` holds everything a desktop needs to list and
# start the application. Fails on the first thing missing.
set -euo pipefail
cd "$(dirname "$0")/.."

id=io.github.kestrova.Kestrova
deb="${1:-$(ls -t build/release/kestrova_*.deb 2> /dev/null | head -1)}"
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
  echo "pacote: no .deb found; run make package first" >&2
  exit 1
fi

desktop-file-validate "packaging/$id.desktop"
appstreamcli validate --no-net "packaging/$id.metainfo.xml"

info="$(dpkg-deb --info "$deb")"
echo "$info"
falhas=0
for campo in "Package: kestrova" "Version: " "Architecture: " "Depends: "; do
  if ! grep -q "^ $campo" <<< "$info"; then
    echo "pacote: control field '$campo' missing" >&2
    falhas=1
  fi
done
for dependencia in qml6-module-qtquick-controls qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel qml6-module-qtwebengine libqt6webenginequick6 qt6-qpa-plugins \
  fonts-inter libicu72 liburiparser1 libssl3 bubblewrap libseccomp2; do
  if ! grep "^ Depends: " <<< "$info" | grep -qw -- "$dependencia"; then
    echo "pacote: does not depend on $dependencia" >&2
    falhas=1
  fi
done

conteudo="$(dpkg -c "$deb" | awk '{print $NF}')"
for arquivo in \
  ./usr/bin/kestrova ./usr/bin/kestrova-lint ./usr/bin/kestrova-remoto ./usr/bin/kestrova-sandbox \
  ./usr/libexec/kestrova/kestrova-sandbox-init \
  ./usr/share/kestrova/Frontend/index.html \
  "./usr/share/applications/$id.desktop" \
  "./usr/share/metainfo/$id.metainfo.xml" \
  "./usr/share/icons/hicolor/scalable/apps/$id.svg" \
  "./usr/share/icons/hicolor/48x48/apps/$id.png" \
  "./usr/share/icons/hicolor/256x256/apps/$id.png" \
  ./usr/share/doc/kestrova/copyright ./usr/share/doc/kestrova/changelog.gz; do
  if ! grep -qxF -- "$arquivo" <<< "$conteudo"; then
    echo "pacote: $arquivo missing from $deb" >&2
    falhas=1
  fi
done
if [ "$falhas" -ne 0 ]; then
  exit 1
fi
echo "pacote: $deb holds the launcher entry, the icons, the metadata and the programs"
