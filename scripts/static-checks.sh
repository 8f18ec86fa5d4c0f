#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) and clazy (level 0) over every source file of src/,
# in parallel, on the compile commands of a build made with CMAKE_EXPORT_COMPILE_COMMANDS (the
# sanitised build of scripts/test.sh). Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-asan}
jobs=${STATIC_CHECK_JOBS:-$(nproc)}
out="$build/static-checks"
mkdir -p "$out"

# clang 14 reads GCC's flags but for -fcoroutines (C++20 has coroutines on in clang); the build's
# -Werror would turn GCC-only warnings into errors. Two files capture structured bindings in
# lambdas, which clang 14 cannot parse: they are left out until the toolchain can.
python3 - "$build/compile_commands.json" "$out/compile_commands.json" "$PWD/src/" <<'PY'
import json, sys
source, target, src = sys.argv[1:4]
skip = ("/src/library/historywritequeue.cpp", "/src/models/modelstore.cpp")
entries = []
for entry in json.load(open(source)):
    f = entry["file"]
    if not f.startswith(src) or f.endswith(skip):
        continue
    entry["command"] = entry["command"].replace(" -fcoroutines", "").replace(" -Werror", "")
    entries.append(entry)
json.dump(entries, open(target, "w"), indent=1)
PY
files=$(python3 -c 'import json,sys; print("\n".join(e["file"] for e in json.load(open(sys.argv[1]))))' \
  "$out/compile_commands.json")

status=0
echo "$files" | xargs -P "$jobs" -n 4 clang-tidy -p "$out" --quiet 2>/dev/null >"$out/clang-tidy.log" || status=1
echo "$files" | xargs -P "$jobs" -n 4 clazy-standalone -p "$out" --checks=level0 --header-filter='(src|include/velmora_[a-z_]+)/' \
  >"$out/clazy.log" 2>&1 || status=1
if grep -E "(warning|error):" "$out/clang-tidy.log" "$out/clazy.log"; then
  status=1
fi
if [ "$status" -ne 0 ]; then
  echo "static checks: findings above (logs in $out)" >&2
fi
exit $status
