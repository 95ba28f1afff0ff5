#!/usr/bin/env bash
# Checks that a DLL exports exactly the expected names, undecorated (no leading underscore,
# no @N suffix: cdecl C functions), and nothing else.
# Usage: check_dll_exports.sh OBJDUMP DLL VERSION_SCRIPT
# The expected names are the global list of the library's version script, the same list the
# ELF build exports.
set -euo pipefail
objdump=$1 dll=$2 map=$3

expected=$(sed -n '/global:/,/local:/p' "$map" | grep -v -E 'global:|local:' | tr ';' '\n' |
  tr -d ' \t' | grep -v '^$' | sort)
actual=$("$objdump" -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort)

if [ "$expected" != "$actual" ]; then
  echo "exports of $dll differ from $map:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "$dll exports exactly: $(echo $expected)"
