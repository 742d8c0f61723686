#!/bin/sh
# check_instrumented_test.sh <clang++>
#
# Runs the instrumentation check on small made-up trees: each case is the
# expected result, the sources it names ("-" for none), then the files to make
# as path:build, where build is how its object is made: fuzz (as the fuzz
# build compiles), plain, asan (no coverage), cov (coverage alone), nocode (a
# file without a function, as the fuzz build compiles it), unbuilt (no object
# given) or lost (an object given but never written).
compiler="$1"
check="$(dirname "$0")/check_instrumented.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

run_case() {
  expected=$1
  named=$2
  shift 2
  rm -rf "$work/src" "$work/obj"
  mkdir -p "$work/src/storage" "$work/obj"
  objects=""
  for entry in "$@"; do
    file=${entry%%:*}
    build=${entry#*:}
    mkdir -p "$(dirname "$work/src/$file")" "$(dirname "$work/obj/$file")"
    if [ "$build" = nocode ]; then
      echo 'enum Nothing { none };' >"$work/src/$file"
    else
      echo 'int Read(const int* p) { return p[1] < 7 ? p[2] : 0; }' >"$work/src/$file"
    fi
    case $build in
    fuzz | nocode) flags="-fsanitize=fuzzer-no-link,address,undefined" ;;
    asan) flags="-fsanitize=address" ;;
    cov) flags="-fsanitize=fuzzer-no-link" ;;
    *) flags="" ;;
    esac
    case $build in
    unbuilt) ;;
    lost) objects="$objects $work/obj/$file.o" ;;
    *)
      "$compiler" -O1 -c $flags "$work/src/$file" -o "$work/obj/$file.o" || exit 1
      objects="$objects $work/obj/$file.o"
      ;;
    esac
  done
  [ "$named" = - ] && named=""
  # shellcheck disable=SC2086 # the lists are split on purpose: no blanks in them
  if sh "$check" "$work/src" $named -- $objects >/dev/null 2>&1; then got=pass; else got=fail; fi
  if [ "$got" != "$expected" ]; then
    echo "expected $expected, got $got: $named $*"
    failures=$((failures + 1))
  fi
}

run_case pass - storage/Pages.cpp:fuzz storage/Tree.cpp:fuzz
run_case pass setup/Judge.cpp storage/Pages.cpp:fuzz setup/Judge.cpp:fuzz core/Money.cpp:fuzz
run_case pass - storage/Pages.cpp:fuzz storage/walk/Walk.cpp:fuzz storage/Empty.cpp:nocode
run_case fail - storage/Pages.cpp:fuzz storage/Tree.cpp:plain
run_case fail - storage/Pages.cpp:asan
run_case fail - storage/Pages.cpp:cov
run_case fail - storage/Pages.cpp:fuzz core/Money.cpp:plain
run_case fail - storage/Pages.cpp:fuzz storage/Empty.cpp:plain
run_case fail - storage/Pages.cpp:fuzz storage/Tree.cpp:unbuilt
run_case fail - storage/Pages.cpp:fuzz storage/walk/Walk.cpp:unbuilt
run_case fail setup/Judge.cpp storage/Pages.cpp:fuzz setup/Judge.cpp:unbuilt
run_case fail - storage/Pages.cpp:fuzz storage/Tree.cpp:lost
# An object named like a storage file but from another folder is not its object.
run_case fail - storage/Pages.cpp:unbuilt core/Pages.cpp:fuzz

if [ "$failures" -gt 0 ]; then
  echo "$failures cases failed"
  exit 1
fi
