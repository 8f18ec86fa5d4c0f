#!/usr/bin/env bash
# Fails when a subsystem includes a header of a subsystem above it (or beside it) in the
# layering below. Tests follow the rules of the subsystem they test. One awk reads every file:
# a process per include line took minutes on a loaded machine.
set -euo pipefail
cd "$(dirname "$0")/.."

find src tests \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z | xargs -0 awk '
BEGIN {
  # Rank of each subsystem: a file may include its own subsystem and any of lower rank.
  split("core=0 text=1 platform=1 library=2 models=2 llm=3 speech=3 ui=4 workspace=5 " \
        "tools/texttool=6 recording=6 " \
        "dictation=7 notes=7 " \
        "history=9 home=10 quickswitcher=10 settings=10 app=11", pairs, " ")
  # Any other folder of tools/ is a tool of rank 7 (see subsystem()), a recording tool too: what
  # the recording tools share is in recording, below them, so no tool includes another, nor
  # Dictation.
  for (i in pairs) { split(pairs[i], kv, "="); rank[kv[1]] = kv[2] }
  status = 0
}
# A path relative to src/ or tests/ -> its subsystem name.
function subsystem(path,    parts, name) {
  split(path, parts, "/")
  if (parts[1] != "tools")
    return parts[1]
  name = parts[1] "/" parts[2]
  if (!(name in rank) && parts[3] != "")
    rank[name] = 7
  return name
}
FNR == 1 {
  rel = FILENAME; sub(/^[^\/]*\//, "", rel)
  own = subsystem(rel)
}
(own in rank) && /^[[:space:]]*#[[:space:]]*include[[:space:]]*"/ {
  inc = $0
  sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*"/, "", inc)
  sub(/".*/, "", inc)
  target = subsystem(inc)
  if (!(target in rank) || target == own) next
  if (rank[target] + 0 >= rank[own] + 0) {
    printf "layering: %s includes \"%s\" (%s may not depend on %s)\n", FILENAME, inc, own, target > "/dev/stderr"
    status = 1
  }
}
END { exit status }
'
