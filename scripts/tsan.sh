#!/usr/bin/env bash
# Builds the storage and database tests with ThreadSanitizer and runs those
# whose work crosses threads: the cipher file system's workers (read-ahead,
# encryption, ordered writes, pages read back), the account of every page,
# whose walk reads and proves pages in batches on workers, and the compaction
# that checks its copy on two connections at once.  The second engine is not
# loaded in a sanitized build (the run time refuses a library loaded with
# RTLD_DEEPBIND), so the file system is driven by the encrypted engine itself
# there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${QUILLMERE_TSAN_BUILD_DIR:-$root/build-tsan}"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
      -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
# The build runs a tool that renders report previews on Qt's own threads,
# whose locking the sanitizer cannot see in an uninstrumented Qt: nothing of
# that run is reported.
TSAN_OPTIONS="report_bugs=0" cmake --build "$dir" -j"$(nproc)" --target storage_tests db_tests
# The compaction tests that insist on the second engine's way cannot pass here.
needEngine=CompactionTest.EitherWayCopiesEveryRowIntoWholeProvedPages
needEngine=$needEngine:CompactionTest.TheSecondEnginesWayFailingAtAnyStepFallsBackOnceToTheExport
needEngine=$needEngine:CompactionTest.ACopyThatFailsItsCheckIsRemovedAndTheExportMakesItOnce
needEngine=$needEngine:CompactionTest.ACopyWithAPageLostOnItsWayToTheDiskIsRefusedAndTheExportMakesIt
export QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
"$dir/tests/storage/storage_tests" --gtest_filter="CipherFileSystemTest.*:PageAccount.*"
"$dir/tests/db/db_tests" --gtest_filter="CompactionTest.*:-$needEngine"
