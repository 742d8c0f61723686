#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (headless).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DQUILLMERE_WERROR=ON
export QT_QPA_PLATFORM=offscreen
cd "${QUILLMERE_BUILD_DIR:-$root/build}"
ctest --output-on-failure -j"$(nproc)" --timeout 300

# The fuzz build (clang, every library under the sanitizers and libFuzzer's
# coverage): each fuzz target run once over its seeds, and the check that the
# storage engine and the restore's judge were built instrumented.
fuzz="${QUILLMERE_FUZZ_BUILD_DIR:-$root/build-fuzz}"
cmake -S "$root" -B "$fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DQUILLMERE_FUZZ_BUILD=ON >/dev/null
cmake --build "$fuzz" -j"$(nproc)" --target fuzz_targets
cd "$fuzz"
ctest --output-on-failure -j"$(nproc)" --timeout 300 -L libfuzzer
