#!/bin/sh
# The folders of src stand in layers, listed here from the bottom up (the
# README's Layout lists them in the same order).  A folder may include its own
# files and those of the layers below it; never a folder of its own layer or
# of one above.  So the shell (src/app) sits on top, a subsystem folder
# reaches the main window only through ui/MainFrame.h, the school's schema
# and its names (src/schema) sit below the storage engine, and the storage
# engine (src/storage) knows nothing of the connection and the school's
# queries above it (src/db).  Only the database layer (src/db) and the shell
# include the storage engine: a subsystem reaches the school's files through
# src/db.  A folder of src that is not listed here fails the check until it
# is given its place.  Inside some folders, no include loop: see below.
#
# A few processes whatever the tree: one listing of the folders, one grep
# and one awk over every include, and one grep, awk and tsort a folder that
# may hold no loop.
src="$1"
layers='
core
schema
storage
db
words
ui
reports
menus dashboard setup cashbook academics dues
fees staff students
app
'
storageUsers='db app'

status=0
unplaced=$(ls -d "$src"/*/ 2>/dev/null | awk -v layers="$layers" '
  BEGIN { n = split(layers, names, /[ \n]+/); for (i = 1; i <= n; ++i) if (names[i] != "") known[names[i]] = 1 }
  { name = $0; sub(/\/$/, "", name); sub(/^.*\//, "", name)
    if (!(name in known)) print "src/" name " has no place in the layers of tests/layering_check.sh" }')
if [ -n "$unplaced" ]; then
  echo "$unplaced"
  status=1
fi

# Every form: #include "db/X.h", <db/X.h>, "../db/X.h", and # include with
# blanks after the hash.
found=$(grep -rnoE '#[[:space:]]*include[[:space:]]*["<](\.\./)*[A-Za-z_]+/' "$src" --include='*.h' --include='*.cpp' |
  awk -v src="$src/" -v layers="$layers" -v users="$storageUsers" '
    BEGIN {
      n = split(layers, rows, "\n")
      level = 0
      for (i = 1; i <= n; ++i) {
        if (rows[i] == "") continue
        ++level
        m = split(rows[i], names, " ")
        for (j = 1; j <= m; ++j) layer[names[j]] = level
      }
      m = split(users, names, " ")
      for (j = 1; j <= m; ++j) mayUseStorage[names[j]] = 1
    }
    {
      # file:line:#include "folder/ (or one of the other forms)
      file = $0
      sub(/:[0-9]+:#[[:space:]]*include.*$/, "", file)
      own = substr(file, length(src) + 1)
      sub(/\/.*$/, "", own)
      target = $0
      sub(/^.*#[[:space:]]*include[[:space:]]*["<]/, "", target)
      gsub(/\.\.\//, "", target)
      sub(/\/$/, "", target)
      if (target == own || !(target in layer) || !(own in layer)) next
      if (layer[target] >= layer[own])
        print substr(file, length(src) + 1) " includes " target "/ (" own " may include only the layers below it)"
      else if (target == "storage" && !(own in mayUseStorage))
        print substr(file, length(src) + 1) " includes storage/ (only " users " may: the school'"'"'s files are reached through db/)"
    }')
if [ -n "$found" ]; then
  echo "These files include a folder they may not:"
  echo "$found"
  status=1
fi
# Inside the folders listed here the files stand in layers of their own: a
# file (its .h and .cpp as one) may include another of its folder only when
# nothing that one includes, however indirectly, leads back to it.  tsort
# finds the loops.
unlooped='schema storage db'
for name in $unlooped; do
  dir="$src/$name/"
  [ -d "$dir" ] || continue
  edges=$(grep -rHoE "#[[:space:]]*include[[:space:]]*[\"<](\.\./)*$name/[A-Za-z0-9_/]+\.h" "$dir" \
            --include='*.h' --include='*.cpp' |
    awk -v folder="$name" '
      {
        file = $0
        sub(/:#.*$/, "", file)
        sub(/^.*\//, "", file)
        sub(/\.(h|cpp)$/, "", file)
        target = $0
        sub(/^.*#[[:space:]]*include[[:space:]]*["<](\.\.\/)*/, "", target)
        sub("^" folder "/", "", target)
        sub(/\.h$/, "", target)
        sub(/^.*\//, "", target)
        if (file != target) print file, target
      }' | sort -u)
  [ -n "$edges" ] || continue
  if ! loop=$(printf '%s\n' "$edges" | tsort 2>&1 >/dev/null); then
    echo "Files of src/$name include each other in a loop:"
    printf '%s\n' "$loop" | sed -n 's/^tsort: \([A-Za-z0-9_]*\)$/  \1/p'
    status=1
  fi
done
exit $status
