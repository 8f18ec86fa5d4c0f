#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Velmora with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/as-root.sh
bash scripts/setup.sh --check || as_root bash scripts/setup.sh

# Source checks: the layering of subsystems, every interface text translated, and the formatting
# of every C++ file.
bash scripts/check-layers.sh
bash scripts/check-translations.sh
find src tests helpers bench \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run --Werror

build=build-asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_WERROR=ON \
  -DVELMORA_BUILD_BENCHMARKS=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
cmake --build "$build"

# clang-tidy and clazy over src/, on this build's compile commands.
bash scripts/static-checks.sh "$build"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
export QT_QPA_PLATFORM=offscreen
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 180)

# Freed memory that the sanitisers report can pass silently in the optimised build a user runs,
# or crash only there: the Send to test runs again in a Release build, with freed and new memory
# filled so a use after free shows.
release=build-release
cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_BENCHMARKS=OFF
cmake --build "$release" --target app_x11_tests
MALLOC_PERTURB_=165 MALLOC_CHECK_=3 timeout 300 "$release/tests/app/app_x11_tests"
