#!/usr/bin/env bash
# Installs a build into a scratch prefix and uses it as a user would: the layout, a C99
# client built with find_package and with pkg-config, the README's example, all run on the
# installed simulated stack at the real RDS rate, another stack chosen by LD_LIBRARY_PATH,
# and the installed fmradio.
# Usage: install_test.sh [--preset PRESET TARGETS SOURCE_DIR] BUILD_DIR WORK_DIR CMAKE
#          GENERATOR MAKE_PROGRAM C_COMPILER [C_FLAGS [CONFIGURE_ARGS...]]
# With --preset, BUILD_DIR is first configured from SOURCE_DIR with that configure preset and
# CONFIGURE_ARGS, and only TARGETS (separated by spaces) are built there: the install must
# take no more than that build made.
set -euo pipefail
preset='' targets='' source=''
if [ "${1:-}" = --preset ]; then
  preset=$2 targets=$3 source=$4
  shift 4
fi
build=$1 work=$2 cmake=$3 generator=$4 make_program=$5 cc=$6 cflags=${7:-}
shift $(($# < 7 ? $# : 7))
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
unset LD_LIBRARY_PATH PKG_CONFIG_PATH
# The clients run at the real RDS rate, as a user's program does: each waits for the first
# confirmed name only, about 1.3 s.
export FM_SIM_SPEED=1

check() {  # check DESCRIPTION COMMAND...: fails the test with the description
  local what=$1
  shift
  if ! "$@"; then
    echo "FAILED: $what"
    exit 1
  fi
}

logged() {  # logged LOG COMMAND...: runs it into WORK_DIR/LOG, shown when it fails
  local log=$work/$1
  shift
  if ! "$@" > "$log" 2>&1; then
    tail -n 40 "$log"
    echo "FAILED: $*"
    exit 1
  fi
}

if [ -n "$preset" ]; then
  logged configure.log "$cmake" -S "$source" -B "$build" --preset "$preset" -G "$generator" \
    -DCMAKE_MAKE_PROGRAM="$make_program" "$@"
  # shellcheck disable=SC2086
  logged build.log "$cmake" --build "$build" --parallel 4 --target $targets
fi

logged install.log "$cmake" --install "$build" --prefix "$prefix"
libdir=$(find "$prefix" -name libtavrin.so.1 -printf '%h\n' | head -n 1)
check "libtavrin.so.1 installed" test -n "$libdir"
for lib in fmplatform selvor tavrin; do
  check "lib$lib.so and its SONAME link" test -L "$libdir/lib$lib.so" -a -L "$libdir/lib$lib.so.1"
done
for header in fm_platform.h selvor.h tavrin.h tavrin_extended.h fms_api.h fms_entries.h; do
  check "$header installed" test -f "$prefix/include/$header"
done
# A vendor stack is written from the installed stack header alone.
printf '#include <fms_api.h>\nint main(void) { return FMS_ENTRY_COUNT == 33 ? 0 : 1; }\n' > "$work/stack_header.c"
check "fms_api.h compiles as C99 from the installed headers" \
  "$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror $cflags -fsyntax-only -I"$prefix/include" "$work/stack_header.c"
check "the simulated stack in its subdirectory" test -f "$libdir/fmradio-sim/libFMS_API.so"
# The V4L2 stack is installed where the build made it: every build but the radio preset's.
[ -n "$preset" ] || check "the build made the V4L2 stack" test -f "$build/lib/fmradio-v4l2/libFMS_API.so"
if [ -f "$build/lib/fmradio-v4l2/libFMS_API.so" ]; then
  check "the V4L2 stack in its subdirectory" test -f "$libdir/fmradio-v4l2/libFMS_API.so"
else
  check "no V4L2 stack where the build made none" test ! -e "$libdir/fmradio-v4l2/libFMS_API.so"
fi
check "no stack beside the libraries" test ! -e "$libdir/libFMS_API.so"
check "no internal header installed" test ! -e "$prefix/include/platform.hpp"
check "fmradio(1) installed as written" \
  cmp -s "$here/../../tools/fmradio/fmradio.1" "$prefix/share/man/man1/fmradio.1"

runpath() { readelf -d "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p; s/.*(RPATH).*\[\(.*\)\]/\1/p'; }
check "fmradio's run path is relative" \
  test "$(runpath "$prefix/bin/fmradio")" = "\$ORIGIN/$(realpath --relative-to="$prefix/bin" "$libdir")"
check "tavrin's run path is its own directory" test "$(runpath "$libdir/libtavrin.so.1")" = '$ORIGIN'

# Which copy of a library a run loaded, from the dynamic loader's own account.
check_loaded() {  # check_loaded RUN FILE_NAME EXPECTED_PATH
  local got
  got=$(sed -n "s/.*calling init: \(.*\/$2\)\$/\1/p" "$work/$1.err" | head -n 1)
  if [ -z "$got" ] || [ "$(realpath -m "$got")" != "$(realpath -m "$3")" ]; then
    echo "FAILED: $1 loaded $2 from '$got', expected $3"
    exit 1
  fi
}
check_stack() { check_loaded "$1" libFMS_API.so "$2"; }

run_client() {  # run_client NAME BINARY [ENV...]: runs it with the loader's trace
  local name=$1 binary=$2
  shift 2
  if ! env "$@" LD_DEBUG=libs "$binary" > "$work/$name.out" 2> "$work/$name.err"; then
    grep -v '^ *[0-9]*:' "$work/$name.err" || true
    echo "FAILED: $name exited non-zero"
    exit 1
  fi
  check "$name printed the station's PS" grep -qx 'PS RADIOKAT' "$work/$name.out"
}

# find_package(fmradio_handset) and fmradio::tavrin.
logged cmake-client.log "$cmake" -S "$here/client" -B "$work/cmake-client" -G "$generator" \
  -DCMAKE_MAKE_PROGRAM="$make_program" -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags" \
  -DCMAKE_PREFIX_PATH="$prefix"
logged cmake-client-build.log "$cmake" --build "$work/cmake-client"
run_client cmake-client "$work/cmake-client/client"
check_stack cmake-client "$libdir/fmradio-sim/libFMS_API.so"

# pkg-config --cflags --libs tavrin; the run path is the user's choice.
export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046,SC2086
"$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror $cflags "$here/client/client.c" -o "$work/pc-client" \
  $(pkg-config --cflags --libs tavrin) -Wl,-rpath,"$(pkg-config --variable=libdir tavrin)"
run_client pc-client "$work/pc-client"
check_stack pc-client "$libdir/fmradio-sim/libFMS_API.so"

# The README's example, as it stands there, built the same way.
# shellcheck disable=SC2016
sed -n '/^## Use it from your program$/,/^## /p' "$here/../../README.md" |
  sed -n '/^```c$/,/^```$/{/^```/d;p;}' > "$work/readme-example.c"
check "the README shows a C example" test -s "$work/readme-example.c"
# shellcheck disable=SC2046,SC2086
"$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror $cflags "$work/readme-example.c" \
  -o "$work/readme-example" $(pkg-config --cflags --libs tavrin) \
  -Wl,-rpath,"$(pkg-config --variable=libdir tavrin)"
run_client readme-example "$work/readme-example"

# Another stack on LD_LIBRARY_PATH wins over the installed one.
mkdir -p "$work/other-stack"
cp "$libdir/fmradio-sim/libFMS_API.so" "$work/other-stack/"
run_client other-stack "$work/pc-client" LD_LIBRARY_PATH="$work/other-stack"
check_stack other-stack "$work/other-stack/libFMS_API.so"

# The installed radio finds its libraries and the stack by itself.
LD_DEBUG=libs "$prefix/bin/fmradio" listen 99.5 --seconds 2 --speed 20 > "$work/fmradio.out" \
  2> "$work/fmradio.err"
check "the installed fmradio decoded the PS" grep -q ' ps  *RADIOKAT$' "$work/fmradio.out"
check_stack fmradio "$libdir/fmradio-sim/libFMS_API.so"
check_loaded fmradio libtavrin.so.1 "$libdir/libtavrin.so.1"
echo "installed into $prefix: the clients and fmradio ran on the installed stack"
