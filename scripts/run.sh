#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Velmora and starts it: dictation runs on the real
# speech engine built beside it (offline US English recognition with PocketSphinx and the model
# of the pocketsphinx-en-us package), and a recording of human speech is played as the
# microphone, so a Right Ctrl tap, a moment's wait and a second tap paste real words. The rest
# runs on stand-ins: the stand-in language-model server and small stand-in model files served by
# a stand-in model hub on loopback. Every road (model download, dictation, each text tool) can so
# be tried without downloading real models.
#
# Usage: bash scripts/run.sh [ARGUMENT VALUE]...    (--help prints this)
# Arguments are passed to Velmora. Each of these replaces its stand-in:
#   -modelHubURL URL -modelManifests real   the real model hub and the real model files
#   -llmServerPath PATH                     a compatible language-model server
#   -speechHelperPath PATH                  another speech engine; the stand-in that writes a
#                                           made-up word for each burst of sound is
#                                           build/helpers/velmora-speech-helper
#   -microphoneFile FILE                    another sound file as the microphone
#   -microphoneFile ""                      the computer's real microphone
# These hold for one launch:
#   -appLanguage ja|en                      the interface language
#   -textSizeOverride SIZE                  the text size: default, large, larger or largest
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
  -h|--help)
    # The header above, without the script's own lines.
    sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
    exit 0 ;;
esac

source scripts/as-root.sh
bash scripts/setup.sh --check || as_root bash scripts/setup.sh

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_TESTS=OFF \
  -DVELMORA_BUILD_BENCHMARKS=OFF
# One compile job per core, but no more than memory allows (a compile of this code base can take
# about 1.5 GiB); VELMORA_BUILD_JOBS sets the number.
jobs=${VELMORA_BUILD_JOBS:-}
if [ -z "$jobs" ]; then
  cores=$(nproc)
  by_memory=$(awk '/^MemAvailable:/ { print int($2 / 1572864) }' /proc/meminfo)
  jobs=$(( by_memory < cores ? by_memory : cores ))
  [ "$jobs" -ge 1 ] || jobs=1
fi
cmake --build "$build" -j "$jobs"

helpers="$build/helpers"
state="$build/stand-ins"
mkdir -p "$state"

given() { # whether the user passed the launch setting $1
  local key=$1; shift
  for a in "$@"; do [ "$a" = "-$key" ] && return 0; done
  return 1
}

settings=()
if ! given modelHubURL "$@" && ! given modelManifests "$@"; then
  rm -f "$state/hub.url"
  # 16 MiB/s: the stand-in download takes a few seconds, so its progress can be seen.
  "$helpers/velmora-model-hub" --url-file "$state/hub.url" --rate-mib 16 >/dev/null &
  hub=$!
  trap 'kill "$hub" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do [ -s "$state/hub.url" ] && break; sleep 0.1; done
  settings+=(-modelManifests standIn -modelHubURL "$(cat "$state/hub.url")")
fi
if ! given microphoneFile "$@"; then
  # Recordings of human speech from the pocketsphinx-testdata package, joined with pauses:
  # "go forward ten meters", then two sentences read from a book.
  data=/usr/share/pocketsphinx/test/data
  sample="$state/microphone-speech.wav"
  if [ ! -f "$sample" ]; then
    sox -t raw -r 16000 -e signed -b 16 -c 1 "$data/goforward.raw" -t wav "$state/goforward.wav"
    sox -n -r 16000 -c 1 -b 16 "$state/pause.wav" trim 0 0.8
    sox "$state/pause.wav" "$state/goforward.wav" "$state/pause.wav" \
      "$data/librivox/sense_and_sensibility_01_austen_64kb-0880.wav" "$state/pause.wav" \
      "$data/librivox/sense_and_sensibility_01_austen_64kb-0930.wav" "$state/pause.wav" "$sample.part.wav"
    mv "$sample.part.wav" "$sample"
  fi
  settings+=(-microphoneFile "$sample")
fi

"$helpers/velmora" "${settings[@]}" "$@"
