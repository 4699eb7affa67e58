#!/usr/bin/env python3
"""What scripts/demo does, on the build at hand: the committed demo input
rendered with the demo state in process and through the Vandrell VST 3
module (its latency compensated by the offline host, the same tail added);
the two renders must agree within 1e-5 over the whole file, neither silent,
the output must hold the effect's tail, the demo must report the
third-octave bands, none from 10 kHz up more than 6 dB over the input's
(the product adds no whistle), and the spectrogram must be written with
its axes. A two-second excerpt, mono and
stereo at 44.1 and 48 kHz, goes the same way. Run without arguments, the
demo writes nothing into the folder it runs in. Arguments: source folder,
build folder."""
import os
import re
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_tools import demo_tools  # noqa: E402


def run(step, cwd=None):
    result = subprocess.run(step, capture_output=True, text=True, cwd=cwd)
    sys.stdout.write(result.stdout)
    if result.returncode != 0:
        raise SystemExit("%s: status %d\n%s" % (" ".join(step), result.returncode, result.stderr))
    return result.stdout


def wav_frames(path):
    """Frames and channels of a WAV file (PCM or float)."""
    with open(path, "rb") as f:
        blob = f.read()
    pos, channels, bits, size = 12, 0, 0, 0
    while pos + 8 <= len(blob):
        tag, length = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        if tag == b"fmt ":
            channels = struct.unpack("<H", blob[pos + 10:pos + 12])[0]
            bits = struct.unpack("<H", blob[pos + 22:pos + 24])[0]
        if tag == b"data":
            size = length
        pos += 8 + length + (length & 1)
    return size // (channels * bits // 8), channels


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(path + " is not a PNG file")
    return struct.unpack(">II", head[16:24])


def render(demo, host, module, state, wav, folder, name):
    out = os.path.join(folder, name + ".wav")
    vst3 = os.path.join(folder, name + "_vst3.wav")
    said = run([demo, state, wav, out])
    tail = re.search(r"^tail: ([0-9.]+) s", said, re.M)
    if not tail or "bands (third-octave):" not in said or "what the state does:" not in said:
        raise SystemExit(name + ": the demo did not say what the state does, its tail and the bands")
    for band, rise in re.findall(r"^band ([0-9.]+) kHz: the output is ([-+0-9.]+) dB", said, re.M):
        if float(band) >= 10 and float(rise) > 6.0:
            raise SystemExit("%s: the band at %s kHz rises %s dB over the input's" % (name, band, rise))
    run([host, "--format", "vst3", "--module", module, "render", wav, vst3, "--state", state,
         "--tail", tail.group(1)])
    run([demo, "--compare", out, vst3, wav])
    picture = os.path.join(folder, name + "_spectrogram.png")
    width, height = png_size(picture)
    if width < 1200 or height < 360:
        raise SystemExit("%s: the spectrogram is %d x %d, too small for its axes" % (name, width, height))
    return out, float(tail.group(1))


def main():
    source, build = sys.argv[1], sys.argv[2]
    demo, host, module = demo_tools(build)
    state = os.path.join(source, "tools", "demo", "demo_state.xml")
    wav = os.path.join(source, "tools", "demo", "demo_input.wav")
    with tempfile.TemporaryDirectory() as folder:
        out, tail = render(demo, host, module, state, wav, folder, "demo")
        frames, channels = wav_frames(out)
        input_frames, _ = wav_frames(wav)
        if channels != 2 or frames != input_frames + round(tail * 44100) or tail < 0.5:
            raise SystemExit("the demo output has %d frames in %d channels for %d input frames and a %.1f s tail" %
                             (frames, channels, input_frames, tail))
        # Mono and stereo at both common rates, on an excerpt.
        for rate in (44100, 48000):
            for layout, channels in (("mono", 1), ("stereo", 2)):
                excerpt = os.path.join(folder, "%s_%d.wav" % (layout, rate))
                subprocess.run(["sox", wav, "-r", str(rate), "-c", str(channels), excerpt, "trim", "0", "2"],
                               check=True)
                render(demo, host, module, state, excerpt, folder, "%s_%d_out" % (layout, rate))
        # No arguments: the outputs go to the build folder, not the current one.
        quiet = os.path.join(folder, "empty")
        os.mkdir(quiet)
        run([demo], cwd=quiet)
        if os.listdir(quiet):
            raise SystemExit("vandrell-demo wrote into the folder it ran in: %s" % os.listdir(quiet))


if __name__ == "__main__":
    main()
