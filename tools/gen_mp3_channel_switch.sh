#!/bin/sh
# Writes tests/data/fixtures/mp3/mono_then_stereo.mp3: 0.2 s of a mono
# 1 kHz tone, then 0.2 s of stereo with 440 Hz on the left and silence on
# the right, as one MPEG-1 layer III stream at 44.1 kHz (lame, no Xing
# frame). Run from the repository root with sox and lame installed.
set -e
out=tests/data/fixtures/mp3/mono_then_stereo.mp3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sox -n -r 44100 -b 16 -c 1 "$tmp/mono.wav" synth 0.2 sine 1000 vol 0.5
sox -n -r 44100 -b 16 -c 2 "$tmp/stereo.wav" synth 0.2 sine 440 sine 0 vol 0.5 remix 1 2v0
lame --quiet -t -m m -b 128 "$tmp/mono.wav" "$tmp/mono.mp3"
lame --quiet -t -m s -b 128 "$tmp/stereo.wav" "$tmp/stereo.mp3"
cat "$tmp/mono.mp3" "$tmp/stereo.mp3" > "$out"
echo "$out"
