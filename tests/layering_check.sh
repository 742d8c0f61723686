#!/bin/sh
# The shell (src/app) sits on top: no other folder of src may include it, and
# a subsystem folder reaches the main window only through ui/MainFrame.h.
src="$1"
found=$(grep -rn '#include "app/' "$src" --include='*.h' --include='*.cpp' | grep -v "^$src/app/")
if [ -n "$found" ]; then
  echo "These files include the shell:"
  echo "$found"
  exit 1
fi
