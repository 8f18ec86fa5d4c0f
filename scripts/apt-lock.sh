# Runs an apt-get command line ("$@", as_root in front of it where needed) and, while another
# package manager holds apt's or dpkg's lock (Debian's unattended upgrades do at times), waits
# for it and tries again instead of failing at once with apt's status 100. Gives up after
# APT_LOCK_WAIT seconds (default 900). Sourced by the scripts here.
apt_waiting_for_lock() {
  local limit=$((SECONDS + ${APT_LOCK_WAIT:-900})) errors status told=
  errors=$(mktemp)
  while :; do
    status=0
    "$@" 2>"$errors" || status=$?
    if [ "$status" -eq 100 ] && [ "$SECONDS" -lt "$limit" ] &&
      grep -qE 'Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock (directory|the administration directory)' "$errors"; then
      if [ -z "$told" ]; then
        echo "Another program is installing packages; waiting for it to finish..." >&2
        told=1
      fi
      sleep 5
      continue
    fi
    cat "$errors" >&2
    rm -f "$errors"
    return "$status"
  done
}
