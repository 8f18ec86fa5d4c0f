#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) and clazy (level 0) over every source file of src/,
# in parallel, on the compile commands of a build made with CMAKE_EXPORT_COMPILE_COMMANDS (the
# sanitised build of scripts/test.sh). Fails on any finding. clazy runs as a plugin inside
# clang-tidy, so each file is parsed once for both. Files named after the build
# directory are checked alone (build their targets first, so their headers are in place):
#   scripts/static-checks.sh build-asan src/notes/notesview.cpp src/notes/notelist.cpp
# In a unity build the whole run reads each batch as the compiler does, the sources of a batch
# together: most of a check's time goes to matching the library headers a file includes, and a
# batch has them once instead of once per file (a fifth of the time). The one thing a batch can
# hide is a using-declaration of one file that only a later file of its batch uses.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-asan}
shift || true
only=()
for file in "$@"; do
  only+=("$(realpath "$file")")
done
jobs=${STATIC_CHECK_JOBS:-$(nproc)}
out="$build/static-checks"
scope=whole
if [ "${#only[@]}" -gt 0 ]; then
  out="$out/some"
  scope=some
fi
mkdir -p "$out"
if [ ! -f "$build/compile_commands.json" ]; then
  echo "static checks: $build/compile_commands.json is missing; configure $build first" >&2
  exit 1
fi

# clang 14 reads GCC's flags but for -fcoroutines (C++20 has coroutines on in clang); the build's
# -Werror would turn GCC-only warnings into errors, and its precompiled header is GCC's: each file
# is read with the headers it includes itself. clazy's level 0 is added to each command as a
# plugin. clang-tidy drops a plugin's arguments when each is followed by another -Xclang, so a
# neutral flag stands between them. clang warns of the macro that renames the XKB header's
# "explicit" member (platform/globalshortcutregistry.cpp), which is there on purpose.
sources=$(python3 - "$build/compile_commands.json" "$out/compile_commands.json" "$PWD/src/" "$scope" <<'PY'
import json, re, sys
source, target, src = sys.argv[1:4]
clazy = (" -Xclang -add-plugin -Qunused-arguments -Xclang clazy"
         " -Xclang -plugin-arg-clazy -Qunused-arguments -Xclang level0 -Wno-keyword-macro")
whole = sys.argv[4] == "whole"
def included(entry):
    # The sources a unity batch includes; a plain entry's own file.
    if not re.search(r"/Unity/unity_[^/]*\.cxx$", entry["file"]):
        return [entry["file"]]
    return [m.group(1) for m in map(re.compile(r'#include "(.*)"').match, open(entry["file"])) if m]
def sources(entry):
    # A file named alone is checked on its own, with its batch's command.
    if whole:
        yield entry
        return
    for file in included(entry):
        yield dict(entry, file=file, command=entry["command"].replace(entry["file"], file))

entries = []
count = 0
for entry in (e for batch in json.load(open(source)) for e in sources(batch)):
    files = included(entry)
    if not files or not files[0].startswith(src):
        continue
    count += len(files)
    command = entry["command"].replace(" -fcoroutines", "").replace(" -Werror", "")
    command = command.replace(" -Wno-subobject-linkage", "")
    command = re.sub(r" -Winvalid-pch -include \S*cmake_pch\.hxx", "", command)
    entry["command"] = command.replace(" -c ", clazy + " -c ", 1)
    entries.append(entry)
json.dump(entries, open(target, "w"), indent=1)
print(count)
PY
)
files=$(python3 -c 'import json,sys; print("\n".join(e["file"] for e in json.load(open(sys.argv[1]))))' \
  "$out/compile_commands.json")
if [ "${#only[@]}" -gt 0 ]; then
  files=$(printf '%s\n' "${only[@]}" | grep -Fx -f <(echo "$files") || true)
  if [ -z "$files" ]; then
    echo "static checks: none of the files named is a source file of src/ in $build" >&2
    exit 1
  fi
  sources=$(echo "$files" | wc -l)
fi

plugin=$(dpkg -L clazy 2>/dev/null | grep '/ClazyPlugin\.so$' | head -1 || true)
if [ -z "$plugin" ]; then
  echo "static checks: clazy's ClazyPlugin.so is missing; run scripts/setup.sh" >&2
  exit 1
fi
export STATIC_CHECK_OUT="$out"
: >"$out/findings.log"
started=$SECONDS
status=0
export STATIC_CHECK_PLUGIN="$plugin"
# Each file is one task. clazy's findings reach clang-tidy as compiler warnings with no flag of
# their own, which clang-diagnostic-warning lets through; .clang-tidy's header filter applies to
# them as to its own. A batch's own lines include .cpp files, which is what a batch is for: that
# finding is left out there (and only there). Every finding is an error, so clang-tidy's status
# says only whether it ran to the end: above 1, it did not.
check() {
  local found rc=0
  found=$(clang-tidy -p "$STATIC_CHECK_OUT" --quiet --load="$STATIC_CHECK_PLUGIN" --checks=clang-diagnostic-warning \
    "$1" 2>/dev/null) || rc=$?
  [ -z "$found" ] || grep -v -E "/Unity/unity_[^/:]*\.cxx:[0-9]+:[0-9]+: error: suspicious #include of file with '\.cpp' extension \[bugprone-suspicious-include" <<<"$found" || true
  if [ "$rc" -gt 1 ]; then
    echo "$1: error: clang-tidy ended with status $rc"
  fi
}
export -f check
echo "$files" | xargs -P "$jobs" -I {} bash -c 'check "$1"' _ {} >>"$out/findings.log" || status=1
# clazy cannot follow a signal held in a variable (connecting a list of signals in a loop) and says
# so as an internal error; that is not a finding. clang-tidy names a check of its own beside each
# of clazy's findings (their numbers meet in its table of check names): only clazy's name is shown.
if grep -E "(warning|error):" "$out/findings.log" | grep -v "internal error: couldn't find method from pmf connect" |
  sed -E 's/(\[-Wclazy-[a-z0-9-]+\]) \[[^]]*\]/\1/'; then
  status=1
fi
echo "static checks: $sources sources in $(echo "$files" | wc -l) files, clang-tidy and clazy," \
  "$((SECONDS - started)) s on $jobs jobs"
if [ "$status" -ne 0 ]; then
  echo "static checks: findings above (log in $out/findings.log)" >&2
fi
exit $status
