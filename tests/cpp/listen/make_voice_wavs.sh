#!/bin/sh
# The recognizer's test audio, made with the system voice: 16 kHz mono
# 16-bit WAV files of commands after silence, in pink noise, and at once.
# Usage: make_voice_wavs.sh OUTPUT_FOLDER
set -eu
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The same files on every build: sox's noise and its dither take fixed random
# numbers (-R), so a failure can be repeated.
sox() { command sox -R "$@"; }
say() {  # say NAME WORDS
  espeak-ng -v en-us -s 175 -w "$work/$1.raw.wav" "$2"
  sox "$work/$1.raw.wav" -r 16000 -c 1 -b 16 -e signed-integer "$work/$1.wav"
}
say next_row "next row"
say go_back "go back"
# Commands with a pause between them.
sox "$work/next_row.wav" "$work/next_row_gap.wav" pad 0 1.5
sox "$work/next_row_gap.wav" "$work/go_back.wav" "$work/both.wav"

sox "$work/next_row.wav" "$out/silence-3s-next-row.wav" pad 3 2
sox "$work/next_row.wav" "$out/silence-6s-next-row.wav" pad 6 2
sox "$work/both.wav" "$out/at-once-two-commands.wav" pad 0 2
# Quiet pink noise under everything, from the first moment.
sox "$work/both.wav" "$work/both-padded.wav" pad 2 2
length=$(soxi -D "$work/both-padded.wav")
sox -n -r 16000 -c 1 -b 16 -e signed-integer "$work/pink.wav" synth "$length" pinknoise vol 0.03
sox -m -v 1 "$work/pink.wav" -v 1 "$work/both-padded.wav" -r 16000 -c 1 -b 16 -e signed-integer \
  "$out/pink-noise-two-commands.wav"
sox -n -r 16000 -c 1 -b 16 -e signed-integer "$out/pink-noise-only.wav" synth 5 pinknoise vol 0.03
