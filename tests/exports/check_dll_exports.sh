#!/usr/bin/env bash
# Checks that a DLL exports exactly the expected names, undecorated (no leading underscore,
# no @N suffix: cdecl C functions), and nothing else.
# Usage: check_dll_exports.sh OBJDUMP DLL (map VERSION_SCRIPT | header HEADER)
# The expected names come from a version script's global list, or from the functions a header
# declares with its export macro (NAME_API type Name(...)).
set -euo pipefail
objdump=$1 dll=$2 kind=$3 source=$4

case "$kind" in
  map) expected=$(sed -n '/global:/,/local:/p' "$source" | grep -v -E 'global:|local:' |
         tr ';' '\n' | tr -d ' \t' | grep -v '^$' | sort) ;;
  header) expected=$(grep -E '^[A-Z_]+_API ' "$source" | sed -E 's/\(.*//; s/.*[ *]//' | sort) ;;
  *) echo "unknown source kind $kind" >&2; exit 2 ;;
esac
actual=$("$objdump" -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort)

if [ "$expected" != "$actual" ]; then
  echo "exports of $dll differ from $source:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "$dll exports exactly: $(echo $expected)"
