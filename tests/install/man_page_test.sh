#!/usr/bin/env bash
# Keeps fmradio(1) in step with fmradio --help: every command the help lists has an entry
# under COMMANDS, every option an entry under OPTIONS, and the page has no entry that the
# help does not list. With --render it also renders the page and fails on any warning.
# Usage: man_page_test.sh FMRADIO MAN_PAGE [--render GROFF]
set -euo pipefail
fmradio=$1 page=$2
groff=
if [ "${3:-}" = --render ]; then groff=$4; fi

if [ -n "$groff" ]; then
  warnings=$("$groff" -man -Tutf8 -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    printf '%s\n' "$warnings"
    echo "FAILED: $page renders with warnings"
    exit 1
  fi
fi

help=$("$fmradio" --help 2> /dev/null)
# The help's commands: the first word of each entry between "Commands:" and the blank line.
help_commands=$(printf '%s\n' "$help" | sed -n '/^Commands:$/,/^$/s/^  \([a-z][a-z0-9-]*\).*/\1/p')
# Its options: every option named in an entry between "Options:" and the blank line.
help_options=$(printf '%s\n' "$help" | sed -n '/^Options:$/,/^$/s/^  \(-[^ ,]*\(, -[^ ,]*\)*\).*/\1/p' |
  tr ',' '\n' | tr -d ' ')

# The tag lines (the line after .TP) of one section of the page, without font escapes,
# quotes and the minus escape.
tags() {
  awk -v section="$1" '
    /^\.SH / { inside = ($0 == ".SH " section); next }
    inside && tag { print; tag = 0; next }
    inside && /^\.TP/ { tag = 1 }
  ' "$page" | sed -e 's/^\.[A-Z][A-Z]* //' -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e 's/"//g'
}
page_commands=$(tags COMMANDS | awk '{ print $1 }')
page_options=$(tags OPTIONS | sed 's/[ ,]/\n/g' | grep '^-' || true)

status=0
compare() {  # compare WHAT HELP_LIST PAGE_LIST
  local missing extra
  missing=$(comm -23 <(printf '%s\n' "$2" | sort -u) <(printf '%s\n' "$3" | sort -u))
  extra=$(comm -13 <(printf '%s\n' "$2" | sort -u) <(printf '%s\n' "$3" | sort -u))
  if [ -n "$missing" ]; then
    echo "FAILED: $1 of fmradio --help without an entry in $page: $(tr '\n' ' ' <<< "$missing")"
    status=1
  fi
  if [ -n "$extra" ]; then
    echo "FAILED: $1 in $page that fmradio --help does not list: $(tr '\n' ' ' <<< "$extra")"
    status=1
  fi
}
if [ -z "$help_commands" ] || [ -z "$help_options" ]; then
  echo "FAILED: no commands or options read from fmradio --help"
  exit 1
fi
compare commands "$help_commands" "$page_commands"
compare options "$help_options" "$page_options"
[ "$status" -eq 0 ] &&
  echo "fmradio(1) has all $(wc -w <<< "$help_commands") commands and $(wc -w <<< "$help_options") options of fmradio --help"
exit "$status"
