#!/bin/sh
# Runs a test program in a mount namespace of its own, with a fresh tmpfs at
# a private folder named by ZENDRIK_PRIVATE_MOUNT, which the test may mount
# read-only; nothing of it is seen outside. Where no namespace can be made
# (not root), the program runs without it and its test skips.
dir=$(mktemp -d)
if unshare -m --propagation private true 2>/dev/null; then
  unshare -m --propagation private sh -c \
    'mount -t tmpfs zendrik-test "$0" && ZENDRIK_PRIVATE_MOUNT="$0" exec "$@"' "$dir" "$@"
  rc=$?
else
  "$@"
  rc=$?
fi
rmdir "$dir"
exit $rc
