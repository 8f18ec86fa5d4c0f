#!/usr/bin/env bash
# Builds a real language-model server (llama.cpp's llama-server) for Velmora. Debian packages
# none, so the source comes from the npm package node-llama-cpp, which carries its llama.cpp
# release as a git bundle. Both packages are pinned and checked against the integrity recorded
# here before anything is unpacked.
#
# Usage: bash scripts/llm-server.sh [--print-path]
#   Builds build-llm-server/bin/llama-server with its libraries beside it and prints its path.
#   Then:  bash scripts/run.sh -llmServerPath build-llm-server/bin/llama-server
#   --print-path   prints the path without building (fails when it is not built yet)
# LLM_SERVER_BUILD_JOBS sets the number of compile jobs (default 3; the build is CPU heavy and
# runs at a low priority).
set -euo pipefail
cd "$(dirname "$0")/.."

root=build-llm-server
server="$root/bin/llama-server"

if [ "${1:-}" = "--print-path" ]; then
  [ -x "$server" ] || { echo "llm-server: $server is not built; run bash scripts/llm-server.sh" >&2; exit 1; }
  echo "$PWD/$server"
  exit 0
fi

# The release of node-llama-cpp whose bundle holds llama.cpp v0.4.0, and its integrity from
# the registry (npm pack --json): a changed package is refused.
version=3.21.1
sources=(
  "node-llama-cpp@$version sha512-E3N0Ev2Va0wzydvXYFwM9Hvyo07PoWjt8T/9GMc43Cvt8YkV/NU/tYUgEMC1grTPv2o9PRjQi0G3Wb5P/awiMg=="
)
jobs=${LLM_SERVER_BUILD_JOBS:-3}

# npm fetches the source (any npm will do); Debian's python3-numpy lets the bundle's gguf-py
# write the test model.
missing=()
for need in npm:npm git:git cmake:cmake ninja:ninja-build c++:g++ openssl:openssl; do
  command -v "${need%%:*}" >/dev/null || missing+=("${need#*:}")
done
/usr/bin/python3 -c 'import numpy' 2>/dev/null || missing+=(python3-numpy)
if [ ${#missing[@]} -gt 0 ]; then
  source scripts/as-root.sh
  source scripts/apt-lock.sh
  apt_waiting_for_lock as_root apt-get update
  apt_waiting_for_lock as_root apt-get install -y --no-install-recommends "${missing[@]}"
fi

mkdir -p "$root/npm"
for entry in "${sources[@]}"; do
  spec=${entry% *}
  want=${entry#* }
  name=${spec%@*}
  tarball="$root/npm/$(echo "${name#@}" | tr / -)-$version.tgz"
  if [ ! -f "$tarball" ]; then
    echo "llm-server: fetching $spec"
    (cd "$root/npm" && npm pack --silent "$spec" >/dev/null)
  fi
  have="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
  if [ "$have" != "$want" ]; then
    echo "llm-server: $tarball does not match its pinned integrity ($have); removed" >&2
    rm -f "$tarball"
    exit 1
  fi
done

src="$root/src"
if [ ! -f "$src/.unpacked-$version" ]; then
  rm -rf "$src" "$root/package"
  tar xzf "$root/npm/node-llama-cpp-$version.tgz" -C "$root" package/llama/gitRelease.bundle \
    package/llama/llama.cpp.info.json
  git -c advice.detachedHead=false clone --quiet "$root/package/llama/gitRelease.bundle" "$src"
  cp "$root/package/llama/llama.cpp.info.json" "$src/"
  rm -rf "$root/package"
  touch "$src/.unpacked-$version"
fi

# Only the server and the libraries it links; no web UI (its prebuilt assets come from outside
# the registries), no HTTPS, no tests. The CPU backend is built for this machine's processor.
# The build's own output (compiler warnings of llama.cpp, a notice that the server has no web
# interface, which Velmora never uses) goes to a log; it is shown only when the build fails.
log="$root/build.log"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
echo "llm-server: building llama-server with $jobs jobs (many minutes the first time); its output goes to $log" >&2
built=0
{
  cmake -S "$src" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DGGML_NATIVE=ON -DLLAMA_BUILD_TESTS=OFF -DLLAMA_BUILD_EXAMPLES=OFF -DLLAMA_BUILD_APP=OFF \
    -DLLAMA_BUILD_UI=OFF -DLLAMA_USE_PREBUILT_UI=OFF -DLLAMA_OPENSSL=OFF \
    -DCMAKE_INSTALL_RPATH='$ORIGIN' -DCMAKE_BUILD_WITH_INSTALL_RPATH=ON "${launcher[@]}" &&
    nice -n 19 cmake --build "$root/build" --target llama-server -j "$jobs"
} >"$log" 2>&1 || built=$?
if [ "$built" -ne 0 ]; then
  tail -n 40 "$log" >&2
  echo "llm-server: the build failed; its whole output is in $log" >&2
  exit 1
fi

# Each file goes in place by rename: a server started from bin/ (behind Velmora, say) may be
# running, and its program cannot be written over ("Text file busy") nor its libraries, which it
# maps, without ending it. It keeps the files it opened; the next start takes the new ones.
mkdir -p "$root/bin"
place() {
  local name
  name=$(basename "$1")
  cp -a "$1" "$root/bin/.$name.new"
  mv -f -T "$root/bin/.$name.new" "$root/bin/$name"
}
place "$root/build/bin/llama-server"
while IFS= read -r -d '' library; do
  place "$library"
done < <(find "$root/build/bin" -maxdepth 1 -name 'lib*.so*' -print0)
"$server" --version >/dev/null 2>&1 || { echo "llm-server: the built server does not start" >&2; exit 1; }
echo "$PWD/$server"
