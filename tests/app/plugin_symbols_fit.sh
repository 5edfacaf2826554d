#!/usr/bin/env bash
# Usage: plugin_symbols_fit.sh PROGRAM PLUGIN
# Every symbol the plugin leaves to the program that loads it is one the
# program exports or one of the libraries of either defines: otherwise the
# real program refuses to load it (the test programs hold more code than the
# program itself, so a plugin they load may still not fit it).
set -euo pipefail
program=$1
plugin=$2
defined=$(mktemp)
trap 'rm -f "$defined"' EXIT
libraries() { ldd "$1" | awk '$3 ~ /^\// { print $3 }'; }
{
  nm -D --defined-only "$program"
  { libraries "$program"; libraries "$plugin"; } | sort -u | xargs nm -D --defined-only
} | awk '{ print $NF }' | sed -E 's/@.*//' | sort -u >"$defined"
missing=$(nm -D --undefined-only "$plugin" | awk '$1 == "U" { print $2 }' | sed -E 's/@.*//' |
  sort -u | comm -23 - "$defined")
if [ -n "$missing" ]; then
  echo "$(basename "$plugin") needs symbols $(basename "$program") does not offer:"
  echo "$missing" | c++filt
  exit 1
fi
echo "every symbol $(basename "$plugin") needs is there"
