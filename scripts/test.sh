#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Velmora with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each step says how long it took and how much processor time it used, so the time of a run on a
# machine with fewer cores can be told from one run here.
step_started=$SECONDS
step_times=$(mktemp)
trap 'rm -f "$step_times"' EXIT
step_done() {
  local cpu
  # The second line of `times`: the user and system time of every command this script ran.
  times >"$step_times"
  cpu=$(awk 'NR == 2 { split($0, t, /[ms ]+/); print t[1] * 60 + t[2] + t[3] * 60 + t[4] }' "$step_times")
  awk -v name="$1" -v wall=$((SECONDS - step_started)) -v cpu="$cpu" -v before="${step_cpu:-0}" \
    'BEGIN { printf "test.sh: %s took %d s, %d s of processor time\n", name, wall, cpu - before }'
  step_cpu=$cpu
  step_started=$SECONDS
}

source scripts/as-root.sh
bash scripts/setup.sh --check || as_root bash scripts/setup.sh

# Source checks: the layering of subsystems, every interface text translated, and the formatting
# of every C++ file.
bash scripts/check-layers.sh
bash scripts/check-translations.sh
find src tests helpers bench \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run --Werror
step_done "setup and source checks"

# The README's build (scripts/run.sh: RelWithDebInfo, each file compiled alone) shows no warning.
# At -O2 GCC 12 warns of std::string code inlined into a file compiled alone that the unity
# builds below never see; the Library's sources, which build their SQL so, are compiled here that
# way with warnings as errors, together with the core they need. Without debug information, which
# changes no warning and only adds time.
warnings=build-warnings
cmake -S . -B "$warnings" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCHMARKS=OFF -DVELMORA_WERROR=ON
cmake --build "$warnings" --target velmora_library
step_done "the Library compiled as the README's build does"

# Both builds are made once, so they compile in batches (a unity build): a third of the
# processor time, which a machine of two cores needs to end within CI's limit.
build=build-asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_WERROR=ON \
  -DVELMORA_BUILD_BENCHMARKS=OFF -DVELMORA_BUILD_REVIEW_PROGRAMS=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DVELMORA_UNITY_BUILD=ON
cmake --build "$build"
step_done "sanitised build"

# clang-tidy and clazy over src/, on this build's compile commands.
bash scripts/static-checks.sh "$build"
step_done "static checks"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
export QT_QPA_PLATFORM=offscreen
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 180)
step_done "tests"

# Freed memory that the sanitisers report can pass silently in the optimised build a user runs,
# or crash only there: the Send to test runs again in a Release build, with freed and new memory
# filled so a use after free shows.
# Only what that program needs is built, at the optimisation a user's build has; its debug
# information is line tables alone, enough for a backtrace (full variable tracking at -O2 costs a
# fifth of the compile time).
release=build-release
cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DVELMORA_UNITY_BUILD=ON
cmake --build "$release" --target app_x11_tests
MALLOC_PERTURB_=165 MALLOC_CHECK_=3 timeout 300 "$release/tests/app/app_x11_tests"
step_done "Send to test in the optimised build"
