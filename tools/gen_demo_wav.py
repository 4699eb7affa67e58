#!/usr/bin/env python3
"""Writes the demo's input: eight seconds of stereo 16-bit PCM at 44.1 kHz,
four bars of a 120 bpm groove: kick, snare and hi-hats, a bass line and
pad chords (A minor, F, C, G), the hats to the right, the chords spread
wide. Deterministic (seeded noise); regenerated only by hand, scripts/demo
renders it through the module."""
import math
import random
import struct
import sys
import wave

RATE = 44100
BPM = 120.0
BEAT = 60.0 / BPM
BARS = 4
SECONDS = BARS * 4 * BEAT
FRAMES = int(SECONDS * RATE)

# Chords per bar (MIDI notes) and the bass line's root.
CHORDS = [(57, 60, 64), (53, 57, 60), (48, 52, 55), (55, 59, 62)]
BASS = [33, 29, 36, 31]


def freq(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def main(path):
    rnd = random.Random(7)
    left = [0.0] * FRAMES
    right = [0.0] * FRAMES

    def add(start, samples, gain_l, gain_r):
        for i, v in enumerate(samples):
            at = start + i
            if at >= FRAMES:
                break
            left[at] += v * gain_l
            right[at] += v * gain_r

    # Kick on every beat: a falling sine with a click.
    kick = []
    phase = 0.0
    for i in range(int(0.35 * RATE)):
        t = i / RATE
        f = 45.0 + 110.0 * math.exp(-t * 30.0)
        phase += 2 * math.pi * f / RATE
        kick.append(math.sin(phase) * math.exp(-t * 9.0))
    # Snare on beats 2 and 4: noise and a 190 Hz body.
    snare = []
    for i in range(int(0.25 * RATE)):
        t = i / RATE
        snare.append((rnd.uniform(-1, 1) * 0.7 + 0.5 * math.sin(2 * math.pi * 190 * t)) * math.exp(-t * 18.0))
    # Hi-hat on every eighth: high-passed noise (a first difference).
    hat = []
    previous = 0.0
    for i in range(int(0.06 * RATE)):
        t = i / RATE
        n = rnd.uniform(-1, 1)
        hat.append((n - previous) * 0.5 * math.exp(-t * 70.0))
        previous = n

    for bar in range(BARS):
        for beat in range(4):
            at = int((bar * 4 + beat) * BEAT * RATE)
            add(at, kick, 0.55, 0.55)
            if beat in (1, 3):
                add(at, snare, 0.28, 0.32)
            for eighth in range(2):
                add(at + int(eighth * BEAT / 2 * RATE), hat, 0.06, 0.14)

        # Bass: eighth notes on the root, the octave on the off-beats of
        # beats 2 and 4; a saw through a one-pole low pass.
        for eighth in range(8):
            start = int((bar * 4 + eighth / 2.0) * BEAT * RATE)
            note = BASS[bar] + (12 if eighth in (3, 7) else 0)
            f = freq(note)
            length = int(BEAT / 2 * RATE * 0.9)
            lp = 0.0
            samples = []
            for i in range(length):
                t = i / RATE
                saw = 2.0 * ((f * t) % 1.0) - 1.0
                lp += 0.08 * (saw - lp)
                envelope = min(1.0, i / 80.0) * math.exp(-t * 4.0)
                samples.append(lp * envelope)
            add(start, samples, 0.32, 0.32)

        # Pad: the chord for the whole bar, three detuned sines per note,
        # soft attack and release, the notes spread across the stereo field.
        start = int(bar * 4 * BEAT * RATE)
        length = int(4 * BEAT * RATE)
        for k, note in enumerate(CHORDS[bar]):
            f = freq(note + 12)
            pan = (k - 1) * 0.6
            gain_l, gain_r = 0.05 * (1 - pan), 0.05 * (1 + pan)
            samples = []
            for i in range(length):
                t = i / RATE
                envelope = min(1.0, t / 0.3, (length - i) / RATE / 0.4)
                v = (math.sin(2 * math.pi * f * t) + 0.6 * math.sin(2 * math.pi * f * 1.003 * t) +
                     0.4 * math.sin(2 * math.pi * f * 2.002 * t))
                samples.append(v * envelope)
            add(start, samples, gain_l, gain_r)

    peak = max(max(abs(v) for v in left), max(abs(v) for v in right))
    scale = 0.7 / peak  # about -3 dBFS
    frames = bytearray()
    for l, r in zip(left, right):
        frames += struct.pack("<hh", int(round(l * scale * 32767)), int(round(r * scale * 32767)))
    with wave.open(path, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tools/demo/demo_input.wav")
