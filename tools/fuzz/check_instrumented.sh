#!/bin/sh
# check_instrumented.sh <src> <source>... -- <object>...
#
# Fails unless every object given was compiled for the fuzzer: each one must
# call AddressSanitizer (its module constructor calls __asan_init), and each
# one that holds any code must also feed libFuzzer's coverage
# (__sanitizer_cov_*).  Every .cpp under <src>/storage, found here so that a
# new file is checked without being listed, and each <source> named (relative
# to <src>) must have its object among those given.
#
# One nm and one awk whatever the number of objects.
src="$1"
shift
sources=$(cd "$src" && find storage -name '*.cpp' | sort)
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  sources="$sources
$1"
  shift
done
if [ "$1" != "--" ] || [ $# -lt 2 ]; then
  echo "usage: check_instrumented.sh <src> <source>... -- <object>..." >&2
  exit 2
fi
shift

# nm -A prints "<object>:<address> <type> <name>", the address blank where the
# symbol is undefined; an object nm cannot read shows no symbol and so fails.
nm -A "$@" | awk -v sources="$sources" -v objects="$(printf '%s\n' "$@")" '
  BEGIN {
    count = split(objects, list, "\n")
    for (i = 1; i <= count; ++i) if (list[i] != "") { asan[list[i]] = 0; cov[list[i]] = 0; code[list[i]] = 0 }
  }
  {
    object = $1
    sub(/:[0-9a-f]*$/, "", object)
    type = $(NF - 1)
    name = $NF
    if (type == "U" && name ~ /^__asan_/) asan[object] = 1
    if (type == "U" && name ~ /^__sanitizer_cov_/) cov[object] = 1
    # A function of its own, not one the instrumentation added.
    if (type ~ /^[TtW]$/ && name !~ /^(asan|sancov)\./) code[object] = 1
  }
  END {
    status = 0
    n = split(sources, wanted, "\n")
    for (i = 1; i <= n; ++i) {
      if (wanted[i] == "") continue
      tail = "/" wanted[i] ".o"
      found = 0
      for (j in list)
        if (substr(list[j], length(list[j]) - length(tail) + 1) == tail) found = 1
      if (!found) { print "src/" wanted[i] ": no object in the fuzz build"; status = 1 }
    }
    checked = 0
    for (j = 1; j <= count; ++j) {
      object = list[j]
      if (object == "") continue
      ++checked
      if (!asan[object]) { print object ": no AddressSanitizer instrumentation"; status = 1 }
      if (code[object] && !cov[object]) { print object ": no sanitizer coverage"; status = 1 }
    }
    if (status == 0) print checked " objects instrumented"
    exit status
  }'
