#!/bin/sh
# Runs one case of a test program as a user without root runs it: in a user namespace of its own
# where the user running the tests is nobody, with no privilege on the machine. Fails where the
# case fails or skips (its fault could not be made there either); exits 77, which the test entry
# counts as skipped, where the system allows no user namespace at all.
# Usage: run-without-root.sh PROGRAM CASE
set -u
program=$1
case_name=$2

as_nobody() { unshare --user --map-user=65534 --map-group=65534 "$@"; }

if ! as_nobody true 2>/dev/null; then
  echo "This system allows no user namespace: no case can run without root here."
  exit 77
fi
output=$(as_nobody "$program" --gtest_filter="$case_name" 2>&1)
status=$?
printf '%s\n' "$output"
[ "$status" -eq 0 ] || exit "$status"
case $output in
  *"[  SKIPPED ]"*) echo "The case skipped without root."; exit 1 ;;
  *"[  PASSED  ] 1 test."*) exit 0 ;;
esac
echo "No case named $case_name ran."
exit 1
