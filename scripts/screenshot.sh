#!/usr/bin/env bash
# Builds the screenshot tool and saves a picture of the main window, on a
# fresh database, as drawn under a virtual X server.
# Usage: scripts/screenshot.sh [picture.png]   (default: ./quillmere.png)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLMERE_BUILD_DIR:-$root/build}"
out="$(realpath -m "${1:-quillmere.png}")"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target quillmere_screenshot -j"$(nproc)"

QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
  "$build/tools/screenshot/quillmere_screenshot" "$out"
echo "Saved $out ($(identify -format '%wx%h' "$out"))"
