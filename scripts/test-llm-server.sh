#!/usr/bin/env bash
# The opt-in test group of the language-model server: runs the server and transport tests
# against a real llama-server (built by scripts/llm-server.sh, which takes many minutes the first
# time) with a tiny model written by llama.cpp's gguf-py, whose greedy reply is fixed, then
# Translate, Dictation's cleanup and Proofread once each as the program builds them, with that
# model as the user's own (-textModelFile), under a private Xvfb, and a quit in the middle of a
# reply of a second tiny model whose reply never ends. Not part of scripts/test.sh or CI.
#
# Usage: bash scripts/test-llm-server.sh [GTEST_ARGUMENT]...
#   the arguments (a --gtest_filter, say) go to both test programs
#   VELMORA_LLM_SERVER=PATH   test this server instead of building one
set -euo pipefail
cd "$(dirname "$0")/.."

server=${VELMORA_LLM_SERVER:-}
if [ -z "$server" ]; then
  bash scripts/llm-server.sh
  server=$(bash scripts/llm-server.sh --print-path)
fi

# Debian's Python, which has python3-numpy. Each is written beside and put in place by rename:
# a server of an earlier run may still have the model mapped, and a file cut short under it
# ends it. The endless one's reply runs on until the token limit, to be stopped midway.
model=build-llm-server/tiny.gguf
endless=build-llm-server/tiny-endless.gguf
for out in "$model" "$endless"; do
  flags=()
  [ "$out" = "$endless" ] && flags=(--endless)
  /usr/bin/python3 tests/llm/realserver/tinymodel.py build-llm-server/src/gguf-py "$out.new" "${flags[@]}"
  mv -f -T "$out.new" "$out"
done

build=build-asan
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON \
  -DVELMORA_WERROR=ON -DVELMORA_BUILD_BENCHMARKS=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
cmake --build "$build" --target llm_real_server_tests app_real_server_tests llm-helper velmora-speech-helper \
  -j "${VELMORA_BUILD_JOBS:-3}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
export QT_QPA_PLATFORM=offscreen
export VELMORA_LLM_SERVER=$server VELMORA_TINY_MODEL=$PWD/$model VELMORA_TINY_ENDLESS_MODEL=$PWD/$endless
status=0
"$build/tests/llm/llm_real_server_tests" "$@" || status=1
"$build/tests/app/app_real_server_tests" "$@" || status=1
exit $status
