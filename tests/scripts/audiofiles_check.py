#!/usr/bin/env python3
"""Checks the audio file readers against files written and decoded by other
programs, through the zaudio tool (which prints what ZAudioBuffer::Load
gives):

- WAV of 8, 16 and 24 bits (written here with Python's wave) and 32-bit
  float, stereo and extensible 6-channel (decoded by sox), written by sox;
- AIFF of 8, 16, 24 and 32 bits (decoded with Python's aifc), AIFC "fl32"
  written by sox and AIFC "sowt" written here;
- FLAC of 8, 16, 20 and 24 bits and 1 to 8 channels from flac, decoded by
  flac; FLAC that zaudio saves passes `flac -t`, and a save the encoder
  refuses leaves the file it was to replace as it was;
- an MP3 from lame against mpg123's decode, aligned, at 80 dB SNR or more.

Integer sources match within two steps of their depth. Parts whose programs
are missing are reported as skipped.

Usage: audiofiles_check.py <source root> <build root>
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    try:
        import aifc
    except ImportError:
        aifc = None
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from binaries import decoded, find_binary  # noqa: E402


def load(zaudio, path):
    head, data = decoded(zaudio, path)
    channels, rate, length, _ = head
    channels, length = int(channels), int(length)
    flat = struct.unpack("<%df" % (channels * length), data)
    return float(rate), [flat[c * length:(c + 1) * length] for c in range(channels)]


def planar(interleaved, channels):
    return [interleaved[c::channels] for c in range(channels)]


def ints(raw, width, big, signed=True):
    """Integers of width bytes from raw bytes."""
    order = "big" if big else "little"
    return [int.from_bytes(raw[i:i + width], order, signed=signed) for i in range(0, len(raw), width)]


def sox_floats(path, channels):
    out = subprocess.run(["sox", path, "-t", "raw", "-e", "floating-point", "-b", "32", "-L", "-"],
                         stdout=subprocess.PIPE, check=True).stdout
    return planar(struct.unpack("<%df" % (len(out) // 4), out), channels)


def compare(name, got, expected, step, failures):
    if len(got) != len(expected) or any(len(a) != len(b) for a, b in zip(got, expected)):
        failures.append("%s: shape %s against %s" % (name, [len(c) for c in got], [len(c) for c in expected]))
        return
    worst = max((abs(a - b) for g, e in zip(got, expected) for a, b in zip(g, e)), default=0.0)
    # Steps finer than a float's own resolution count as one float step.
    allowed = 2 * max(step, 2.0 ** -24) if step else 0.0
    if worst > allowed:
        failures.append("%s: off by %.3g (allowed %.3g)" % (name, worst, allowed))


def sox_make(path, channels, rate, bits, encoding="signed-integer", seconds=0.05):
    subprocess.run(["sox", "-n", "-r", str(rate), "-c", str(channels), "-b", str(bits), "-e", encoding, path,
                    "synth", str(seconds), "sine", "440", "sine", "1230", "vol", "0.9"], check=True)


def check_wav(zaudio, tmp, failures):
    # Integer WAV written by Python's wave (sox writes 24 bits as extensible,
    # which older wave modules cannot read back).
    for bits in (8, 16, 24):
        path = os.path.join(tmp, "i%d.wav" % bits)
        top = (1 << (bits - 1)) - 1
        samples = [int(top * 0.95 * math.sin(i * 0.031 * (c + 1))) for i in range(3000) for c in range(2)]
        if bits == 8:
            raw = bytes(s + 128 for s in samples)
            values = [(s + 128 - 127) / 127.0 for s in samples]
        else:
            raw = b"".join(s.to_bytes(bits // 8, "little", signed=True) for s in samples)
            values = [s / float(top) for s in samples]
        with wave.open(path, "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(bits // 8)
            w.setframerate(44100)
            w.writeframes(raw)
        compare("WAV %d-bit" % bits, load(zaudio, path)[1], planar(values, 2), 1.0 / (1 << (bits - 1)), failures)
    for channels in (2, 6):
        path = os.path.join(tmp, "f%d.wav" % channels)
        sox_make(path, channels, 48000, 32, "floating-point")
        compare("WAV float %d channels" % channels, load(zaudio, path)[1], sox_floats(path, channels), 0, failures)


def check_aiff(zaudio, tmp, failures):
    if aifc is None:
        print("skipped: AIFF against Python's aifc (module missing)")
    else:
        for bits in (8, 16, 24, 32):
            path = os.path.join(tmp, "i%d.aiff" % bits)
            sox_make(path, 2, 22050, bits)
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", DeprecationWarning)
                with aifc.open(path) as a:
                    raw = a.readframes(a.getnframes())
            top = float((1 << (bits - 1)) - 1)
            values = [s / top for s in ints(raw, bits // 8, True)]
            rate, got = load(zaudio, path)
            if rate != 22050:
                failures.append("AIFF %d-bit: rate %g" % (bits, rate))
            compare("AIFF %d-bit" % bits, got, planar(values, 2), 1.0 / (1 << (bits - 1)), failures)
    path = os.path.join(tmp, "f.aifc")
    sox_make(path, 2, 44100, 32, "floating-point")
    compare("AIFC fl32", load(zaudio, path)[1], sox_floats(path, 2), 0, failures)
    # "sowt": little-endian 16-bit samples, written here.
    samples = [int(30000 * math.sin(i * 0.05 + c)) for i in range(500) for c in range(2)]
    data = struct.pack("<%dh" % len(samples), *samples)
    rate80 = bytes([0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0])
    comm = struct.pack(">hIh", 2, 500, 16) + rate80 + b"sowt" + b"\x00"
    ssnd = struct.pack(">II", 0, 0) + data
    body = b"AIFC" + b"COMM" + struct.pack(">I", len(comm)) + comm + b"\x00" + b"SSND" + \
        struct.pack(">I", len(ssnd)) + ssnd
    path = os.path.join(tmp, "s.aifc")
    with open(path, "wb") as f:
        f.write(b"FORM" + struct.pack(">I", len(body)) + body)
    compare("AIFC sowt", load(zaudio, path)[1], planar([s / 32767.0 for s in samples], 2), 1.0 / 32768, failures)


def check_flac(zaudio, tmp, failures):
    for bits, channels in ((8, 1), (16, 2), (20, 3), (24, 8), (16, 5)):
        wav = os.path.join(tmp, "src%d_%d.wav" % (bits, channels))
        if bits != 20:
            sox_make(wav, channels, 48000, bits, "unsigned-integer" if bits == 8 else "signed-integer")
        path = os.path.join(tmp, "%d_%d.flac" % (bits, channels))
        if bits == 20:
            # 20-bit samples: flac from raw 24-bit containers shifted down.
            values = [int(524287 * 0.9 * math.sin(i * 0.02 * (c + 1))) for i in range(4000) for c in range(channels)]
            # An extensible WAV of 20 valid bits in 24-bit containers.
            data = b"".join((v << 4).to_bytes(3, "little", signed=True) for v in values)
            ext = struct.pack("<HHI", 22, 20, 0) + bytes([1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38,
                                                          0x9B, 0x71])
            fmt = struct.pack("<HHIIHH", 0xFFFE, channels, 48000, 48000 * 3 * channels, 3 * channels, 24) + ext
            body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
            with open(wav, "wb") as f:
                f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
            subprocess.run(["flac", "-s", "-f", "--channel-map=none", "-o", path, wav], check=True)
        else:
            subprocess.run(["flac", "-s", "-f", "--channel-map=none", "-o", path, wav], check=True,
                           stderr=subprocess.DEVNULL)
        scale = float(1 << (32 - bits)) / 2147483647.0
        if bits == 20:
            # flac decodes 20 bits to WAV only; the written values stand.
            decoded = values
        else:
            out = subprocess.run(["flac", "-s", "-d", "-c", "--force-raw-format", "--endian=little",
                                  "--sign=signed", path], stdout=subprocess.PIPE, check=True).stdout
            decoded = ints(out, bits // 8, False)
        expected = planar([s * scale for s in decoded], channels)
        compare("FLAC %d-bit %d channels" % (bits, channels), load(zaudio, path)[1], expected,
                1.0 / (1 << (bits - 1)), failures)
    for bits in (16, 24):
        src = os.path.join(tmp, "save.wav")
        sox_make(src, 2, 44100, 24)
        out = os.path.join(tmp, "saved%d.flac" % bits)
        subprocess.run([zaudio, src, "--flac", out, "--bits", str(bits)], check=True)
        test = subprocess.run(["flac", "-s", "-t", out], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if test.returncode != 0:
            failures.append("saved FLAC (bits %d) refused by flac -t: %s" % (bits, test.stderr.decode().strip()))
    # Sources FLAC cannot hold: the refused save leaves the file it was to
    # replace byte for byte, with no temporary beside it.
    for name, channels, rate in (("nine channels", 9, 44100), ("rate above FLAC's", 1, 700000)):
        src = os.path.join(tmp, "refused.wav")
        sox_make(src, channels, rate, 16, seconds=0.01)
        out = os.path.join(tmp, "kept.flac")
        with open(out, "wb") as f:
            f.write(b"the older take")
        before = sorted(os.listdir(tmp))
        result = subprocess.run([zaudio, src, "--flac", out], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        with open(out, "rb") as f:
            kept = f.read()
        if result.returncode == 0 or kept != b"the older take" or sorted(os.listdir(tmp)) != before:
            failures.append("refused FLAC save (%s) changed the file it was to replace" % name)


def check_mp3(zaudio, tmp, failures):
    wav = os.path.join(tmp, "mp3src.wav")
    sox_make(wav, 2, 44100, 16, seconds=1.0)
    path = os.path.join(tmp, "a.mp3")
    subprocess.run(["lame", "--quiet", "-b", "192", wav, path], check=True)
    out = subprocess.run(["mpg123", "-q", "--no-gapless", "-e", "f32", "-s", path], stdout=subprocess.PIPE,
                         check=True).stdout
    reference = planar(struct.unpack("<%df" % (len(out) // 4), out), 2)
    got = load(zaudio, path)[1]
    # Decoders may start a frame apart: align on the smallest error.
    best = None
    for shift in range(-1152 * 2, 1152 * 2 + 1, 1):
        a0 = max(0, shift)
        n = min(len(got[0]) - a0, len(reference[0]) - (a0 - shift)) - 1
        if n < 20000:
            continue
        probe = range(a0 + 5000, a0 + 5200)
        err = sum((got[0][i] - reference[0][i - shift]) ** 2 for i in probe)
        if best is None or err < best[0]:
            best = (err, shift, a0, n)
    if best is None:
        failures.append("MP3: no alignment found")
        return
    _, shift, a0, n = best
    signal = noise = 0.0
    for c in range(2):
        for i in range(a0 + 2000, a0 + n - 2000):
            r = reference[c][i - shift]
            signal += r * r
            noise += (got[c][i] - r) ** 2
    snr = 10 * math.log10(signal / noise) if noise > 0 else float("inf")
    print("MP3 against mpg123: shift %d, SNR %.1f dB" % (shift, snr))
    if snr < 80:
        failures.append("MP3: SNR %.1f dB against mpg123" % snr)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    zaudio = find_binary(sys.argv[2], "zaudio")
    if zaudio is None:
        print("skipped: zaudio not built")
        return 0
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        checks = [(check_wav, ["sox"]), (check_aiff, ["sox"]), (check_flac, ["sox", "flac"]),
                  (check_mp3, ["sox", "lame", "mpg123"])]
        for check, programs in checks:
            missing = [p for p in programs if shutil.which(p) is None]
            if missing:
                print("skipped: %s (%s missing)" % (check.__name__, ", ".join(missing)))
                continue
            check(zaudio, tmp, failures)
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
