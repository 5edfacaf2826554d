# Sourced by the scripts that need this machine's Debian 12 (bookworm)
# mirror: sets DEBIAN_MIRROR_URIS (the URIs of the bookworm main entry of
# its apt sources) and DEBIAN_MIRROR_KEY (that entry's keyring, or Debian's
# own). No mirror is ever assumed: without such an entry it says so and
# fails.
find_debian_mirror() {
  DEBIAN_MIRROR_URIS="" DEBIAN_MIRROR_KEY=""
  local f entry
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    entry="$(awk 'BEGIN{RS=""} /Suites:[^\n]*[[:space:]]bookworm([[:space:]]|$)/ && /Components:[^\n]*main/ {print; exit}' "$f")"
    if [ -n "$entry" ]; then
      DEBIAN_MIRROR_URIS="$(printf '%s\n' "$entry" | sed -n 's/^URIs:[[:space:]]*//p')"
      DEBIAN_MIRROR_KEY="$(printf '%s\n' "$entry" | sed -n 's/^Signed-By:[[:space:]]*//p')"
      break
    fi
  done
  # One-line entries: "deb [signed-by=KEY ...] URI bookworm main ...".
  if [ -z "$DEBIAN_MIRROR_URIS" ]; then
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -e "$f" ] || continue
      entry="$(awk '$1=="deb" {line=$0; opts=""; if ($2 ~ /^\[/) {match(line, /\[[^]]*\]/);
        opts=substr(line, RSTART, RLENGTH); sub(/\[[^]]*\]/, "", line)} split(line, w, " ");
        if (w[3]!="bookworm") next; for (i = 4; i in w; i++) if (w[i]=="main") {print w[2], opts; exit}}' "$f")"
      if [ -n "$entry" ]; then
        DEBIAN_MIRROR_URIS="${entry%% *}"
        DEBIAN_MIRROR_KEY="$(printf '%s\n' "$entry" | sed -n 's/.*signed-by=\([^] ]*\).*/\1/p')"
        break
      fi
    done
  fi
  if [ -z "$DEBIAN_MIRROR_URIS" ]; then
    echo "No Debian 12 (bookworm) main entry in this machine's apt sources" \
      "(/etc/apt/sources.list, /etc/apt/sources.list.d/): add the mirror to use there." >&2
    return 1
  fi
  DEBIAN_MIRROR_KEY="${DEBIAN_MIRROR_KEY:-/usr/share/keyrings/debian-archive-keyring.gpg}"
}
