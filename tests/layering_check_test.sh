#!/bin/sh
# Runs the layering check on small made-up source trees: each case is the
# expected result, then the files to make as folder/file:included, where
# included is a folder (its Thing.h is included) or folder/File (File.h).
check="$(dirname "$0")/layering_check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
# How each file includes its folder; the cases at the end try the other forms.
form='#include "%s"'

run_case() {
  expected=$1
  shift
  rm -rf "$work/src"
  mkdir -p "$work/src/core" "$work/src/schema" "$work/src/storage" "$work/src/db" \
    "$work/src/words" "$work/src/ui" "$work/src/reports" "$work/src/menus" "$work/src/dashboard" \
    "$work/src/setup" "$work/src/cashbook" "$work/src/academics" "$work/src/dues" \
    "$work/src/fees" "$work/src/staff" "$work/src/students" "$work/src/app"
  for entry in "$@"; do
    file=${entry%%:*}
    included=${entry#*:}
    [ -d "$work/src/${file%/*}" ] || mkdir -p "$work/src/${file%/*}"
    case $included in
    */*) header=$included.h ;;
    *) header=$included/Thing.h ;;
    esac
    printf "$form"'\n#include <QString>\n#include <openssl/evp.h>\n' "$header" >>"$work/src/$file"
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
# The school's schema on the services, the storage engine on the schema,
# below the connection; only the connection's layer and the shell include
# the storage engine.
run_case pass schema/Schema.cpp:core storage/PageAccount.cpp:schema fees/Receipt.cpp:schema
run_case pass storage/FileCipher.cpp:core db/Connection.h:storage app/Startup.cpp:storage
run_case fail schema/Schema.cpp:storage
run_case fail storage/PageAccount.cpp:db
run_case fail storage/SchemaReader.h:words
run_case fail core/Log.cpp:storage
run_case fail core/Log.cpp:schema
run_case fail ui/Frame.cpp:storage
run_case fail setup/BackupRestore.cpp:storage
# Inside src/storage and src/db: files include each other only downwards.
run_case pass db/Connection.cpp:db/RowSet db/RowSet.h:db/Identifiers db/RowSet.cpp:db/Identifiers \
  db/Identifiers.cpp:db/Identifiers
run_case pass storage/FileCipher.cpp:storage/TableTree storage/CipherFileSystem.h:storage/FileCipher \
  storage/CipherFileSystem.cpp:storage/TableTree
run_case fail db/Connection.cpp:db/SchemaReader db/SchemaReader.h:db/ProgramSchema \
  db/ProgramSchema.cpp:db/Schema db/Schema.cpp:db/Connection
run_case fail storage/FileCipher.h:storage/TableTree storage/TableTree.cpp:storage/FileCipher
run_case fail schema/Schema.h:schema/Indexes schema/Indexes.cpp:schema/Schema
run_case fail db/RowSet.cpp:db/Connection db/Connection.h:db/RowSet db/Identifiers.cpp:core
for form in '#include <%s>' '#include "../%s"' '#  include "%s"' '# include <../../%s>'; do
  run_case pass db/Database.cpp:core app/Main.cpp:students
  run_case fail core/Log.cpp:db
  run_case fail cashbook/Posting.cpp:fees
  run_case fail storage/PageAccount.cpp:db
  run_case fail fees/Receipt.cpp:storage
  run_case fail storage/FileCipher.h:storage/TableTree storage/TableTree.cpp:storage/FileCipher
done

exit $((failures != 0))
