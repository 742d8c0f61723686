#!/bin/sh
# The fresh database opens in the sqlcipher shell with its key (and its page
# size, which the shell does not find itself) and with no other.
# usage: shell_key_check.sh <sqlcipher> <main.mdb>
set -u
shell="$1"
copy="$(mktemp)"
trap 'rm -f "$copy"' EXIT
cp "$2" "$copy"
if "$shell" "$copy" "PRAGMA key='not the key'; PRAGMA cipher_page_size = 8192; SELECT count(*) FROM sqlite_master;" >/dev/null 2>&1; then
  echo "a wrong key opened the database"; exit 1
fi
tables=$("$shell" "$copy" "PRAGMA key='\\ruvkD{xeh'; PRAGMA cipher_page_size = 8192; SELECT count(*) FROM sqlite_master WHERE type = 'table';" 2>&1)
case "$tables" in
  ''|*[!0-9]*) echo "the right key did not open it: $tables"; exit 1 ;;
esac
[ "$tables" -ge 29 ] || { echo "only $tables tables"; exit 1; }
echo "wrong key refused; $tables tables with the key"
