#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillmere on this desktop.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLMERE_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

# The desktop entry and its icon, for this user only.
share="${XDG_DATA_HOME:-$HOME/.local/share}"
install -D -m 644 "$build/quillmere.png" "$share/icons/hicolor/256x256/apps/quillmere.png"
mkdir -p "$share/applications"
sed "s|^Exec=.*|Exec=\"$build/src/quillmere\"|" "$root/tools/quillmere.desktop" \
  > "$share/applications/quillmere.desktop"

exec "$build/src/quillmere" "$@"
