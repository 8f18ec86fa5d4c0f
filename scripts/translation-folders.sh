#!/usr/bin/env bash
# Prints "folder file.ts" for every translation file that a CMakeLists.txt under src names in
# velmora_add_translations: the folder whose sources say the file's texts.
set -euo pipefail
cd "$(dirname "$0")/.."
find src -name CMakeLists.txt | sort | while read -r list; do
  tr '\n' ' ' <"$list" | grep -o 'velmora_add_translations([^)]*)' | sed 's/.*TS_FILES//; s/)//' |
    tr ' ' '\n' | grep '\.ts$' | sed "s|^|$(dirname "$list") |" || true
done
