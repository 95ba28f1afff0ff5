#!/usr/bin/env bash
# Checks that a shared library exports exactly the names of its version script, has a
# SONAME and carries its version in the file name.
# Usage: check_exports.sh LIBRARY VERSION_SCRIPT EXPECTED_SONAME [unversioned]
set -euo pipefail
lib=$1 map=$2 soname=$3 versioning=${4:-versioned}

expected=$(sed -n '/global:/,/local:/p' "$map" | grep -v -E 'global:|local:' | tr ';' '\n' |
  tr -d ' \t' | grep -v '^$' | sort)
actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | grep -v '^$' | sort)

if [ "$expected" != "$actual" ]; then
  echo "exports of $lib differ from $map:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi

got_soname=$(objdump -p "$lib" | awk '/SONAME/ {print $2}')
if [ "$got_soname" != "$soname" ]; then
  echo "SONAME of $lib is '$got_soname', expected '$soname'"
  exit 1
fi
real=$(readlink -f "$lib")
[ "$versioning" = unversioned ] || case "$real" in
  *.so.*.*.*) ;;
  *) echo "$lib is not a versioned file: $real"; exit 1 ;;
esac
echo "$lib exports exactly: $(echo $expected)"
