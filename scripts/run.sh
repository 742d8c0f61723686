#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillmere on this desktop.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "${QUILLMERE_BUILD_DIR:-$root/build}/src/quillmere" "$@"
