#!/usr/bin/env bash
# Installs Debian's inn2 when missing and runs it on 127.0.0.1 only, as a real
# news server for integration tests: reading and posting from localhost, one
# test group. Safe to run again: it only does what is not done yet.
#
#   INN_PORT        port of innd (default 1119)
#   INN_GROUP       group to create (default alt.binaries.zendrik.test)
#   INN_NO_INSTALL  set: never install; fail when inn2 is not installed
# Prints "LISTENING <port>" when the server answers.
set -euo pipefail

PORT=${INN_PORT:-1119}
GROUP=${INN_GROUP:-alt.binaries.zendrik.test}
CONF=/etc/news/inn.conf
BIN=/usr/lib/news/bin

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

status() { dpkg-query -W -f='${Status}' inn2 2>/dev/null || true; }
installed() { status | grep -q 'install ok installed'; }

# Sets "key: value" in inn.conf, replacing a commented or an existing line.
set_key() {
  local key=$1 value=$2
  if $SUDO grep -qE "^#?[[:space:]]*${key}:" "$CONF"; then
    $SUDO sed -i -E "0,/^#?[[:space:]]*${key}:.*/s//${key}: ${value}/" "$CONF"
  else
    echo "${key}: ${value}" | $SUDO tee -a "$CONF" >/dev/null
  fi
}

answers() {
  (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null
}

# Test programs run this in parallel: one at a time.
exec 9>/tmp/zendrik-inn2-start.lock
flock 9

if ! status | grep -q '^install ok' && [ -n "${INN_NO_INSTALL:-}" ]; then
  echo "inn2 is not installed (scripts/start-inn2.sh installs it)" >&2
  exit 1
fi
if ! status | grep -q '^install ok'; then
  # The package's configure step fails until inn.conf names a domain: unpack
  # first, configure below.
  $SUDO apt-get install -y -q --no-install-recommends inn2 || true
fi
if [ ! -f "$CONF" ]; then
  echo "inn2 is not unpacked ($CONF missing)" >&2
  exit 1
fi

set_key domain zendrik.test
set_key pathhost news.zendrik.test
set_key server 127.0.0.1
set_key bindaddress 127.0.0.1
set_key bindaddress6 none
set_key port "$PORT"
# Never refuse readers for the machine's load (builds run beside the tests).
set_key doinnwatch false
set_key nnrpdloadlimit 0
if ! installed; then
  $SUDO dpkg --configure -a
fi
# Connections from a peer of incoming.conf are fed, not read: keep 127.0.0.1
# out of the local peer so its clients get the reader (nnrpd) at once, as from
# any news provider, without MODE READER.
INCOMING=/etc/news/incoming.conf
reload_incoming=false
if $SUDO grep -qE '^[[:space:]]*hostname:.*127\.0\.0\.1' "$INCOMING"; then
  $SUDO sed -i -E 's/^([[:space:]]*hostname:[[:space:]]*)".*127\.0\.0\.1.*"/\1"::1"/' "$INCOMING"
  reload_incoming=true
fi

if ! answers; then
  # No init system in containers: start innd through its own script, as news.
  # (the daemons must not inherit the lock)
  $SUDO su news -s /bin/sh -c "$BIN/rc.news start" >/dev/null 2>&1 9>&- || true
  for _ in $(seq 1 100); do
    answers && break
    sleep 0.1
  done
fi
if ! answers; then
  echo "innd does not answer on 127.0.0.1:$PORT" >&2
  exit 1
fi

for _ in $(seq 1 50); do
  $SUDO su news -s /bin/sh -c "$BIN/ctlinnd -s -t 5 mode" >/dev/null 2>&1 && break
  sleep 0.1
done
if $reload_incoming; then
  $SUDO su news -s /bin/sh -c "$BIN/ctlinnd -s reload incoming.conf zendrik" 9>&- || true
fi
if ! $SUDO grep -q "^${GROUP} " /var/lib/news/active; then
  $SUDO su news -s /bin/sh -c "$BIN/ctlinnd -s newgroup '$GROUP' y"
fi
echo "LISTENING $PORT"
