#!/bin/sh
# Runs the layering check on small made-up source trees: each case is the
# expected result, then the files to make as folder/file:included folder.
check="$(dirname "$0")/layering_check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
# How each file includes its folder; the cases at the end try the other forms.
form='#include "%s/Thing.h"'

run_case() {
  expected=$1
  shift
  rm -rf "$work/src"
  for d in core db words ui reports menus dashboard setup cashbook academics dues fees staff students app; do
    mkdir -p "$work/src/$d"
  done
  for entry in "$@"; do
    file=${entry%%:*}
    included=${entry#*:}
    mkdir -p "$work/src/$(dirname "$file")"
    printf "$form"'\n#include <QString>\n#include <openssl/evp.h>\n' "$included" >>"$work/src/$file"
  done
  if sh "$check" "$work/src" >/dev/null; then got=pass; else got=fail; fi
  if [ "$got" != "$expected" ]; then
    echo "expected $expected, got $got: $*"
    failures=$((failures + 1))
  fi
}

run_case pass core/Log.cpp:core db/Database.cpp:core ui/Frame.h:db reports/Layout.cpp:ui
run_case pass fees/Receipt.cpp:cashbook students/Admission.cpp:cashbook app/Main.cpp:students
run_case pass app/Main.cpp:app setup/Wizard.cpp:reports setup/Wizard.cpp:words
run_case pass core/Log.cpp:fresh
run_case fail core/Log.cpp:db
run_case fail db/FreshDatabase.cpp:reports
run_case fail words/NumberWords.cpp:ui
run_case fail reports/Control.h:menus
run_case fail cashbook/Posting.cpp:fees
run_case fail dues/Slips.cpp:academics
run_case fail students/Card.cpp:staff
run_case fail ui/MainFrame.h:app
run_case fail fees/Receipt.cpp:app
run_case fail newfolder/Thing.cpp:core
for form in '#include <%s/Thing.h>' '#include "../%s/Thing.h"' '#  include "%s/Thing.h"' \
  '# include <../../%s/Thing.h>'; do
  run_case pass db/Database.cpp:core app/Main.cpp:students
  run_case fail core/Log.cpp:db
  run_case fail cashbook/Posting.cpp:fees
done

exit $((failures != 0))
