#!/usr/bin/env python3
"""Writes the demo's input: half a second of stereo 16-bit PCM at 48 kHz, a
220 Hz tone on the left and a 330 Hz tone on the right, fading in and out.
Regenerated only by hand; scripts/demo renders it through the module."""
import math
import struct
import sys
import wave

RATE = 48000
FRAMES = RATE // 2


def main(path):
    frames = bytearray()
    for i in range(FRAMES):
        envelope = min(1.0, i / 2400.0, (FRAMES - 1 - i) / 2400.0)
        left = 0.5 * envelope * math.sin(2 * math.pi * 220.0 * i / RATE)
        right = 0.25 * envelope * math.sin(2 * math.pi * 330.0 * i / RATE)
        frames += struct.pack("<hh", int(round(left * 32767)), int(round(right * 32767)))
    with wave.open(path, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tools/demo/demo_input.wav")
