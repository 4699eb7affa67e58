#!/usr/bin/env python3
"""What the README says of "Limit", measured: a limiter without look-ahead,
then a clip at full scale. With Limit on no sample goes past 0 dBFS; the
true peak, measured at 4x oversampling (sox's resampler to four times the
rate, 12 dB down first so that nothing clips there), may pass it a little:
+0.05 dBTP with the demo state and its input; driven hard (In +24 dB) it
clips: up to +1.2 dBTP on the demo input and a DC offset of 0.05 on an
asymmetric voice-like sawtooth (about a quarter of that with Limit off).
Each figure within a tolerance. Arguments: source folder, build folder."""
import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_tools import demo_tools, run_step as run, with_slot_a  # noqa: E402
from float_wav import read_float_wav, write_float_wav  # noqa: E402

IN, LIMIT = 8, 10


def true_peak(path):
    """dBTP at 4x oversampling, as the README states it, of a file within
    full scale (sox reads samples past it clipped): 12 dB down first, so
    that the peaks between the samples do not clip in the resampler."""
    rate = int(run(["soxi", "-r", path]).strip())
    # sox writes its statistics to the error stream.
    result = subprocess.run(["sox", path, "-n", "gain", "-12", "rate", "-v", str(4 * rate), "stats"],
                            capture_output=True, text=True, timeout=300)
    for line in result.stderr.splitlines():
        if line.startswith("Pk lev dB"):
            return float(line.split()[3]) + 12
    raise SystemExit("sox gave no peak level for " + path)


def main():
    source, build = sys.argv[1], sys.argv[2]
    demo, _, _ = demo_tools(build)
    with open(os.path.join(source, "tools", "demo", "demo_state.xml")) as f:
        text = f.read()
    drums = os.path.join(source, "tools", "demo", "demo_input.wav")
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        rate = 44100
        voice = []
        for i in range(4 * rate):
            t = i / rate
            phase = (130 * t) % 1.0
            voice.append((0.3 * (2 * phase - 1) + 0.25 * math.exp(-8 * phase)) * (0.6 + 0.4 * math.sin(6 * math.pi * t)))
        voice_wav = os.path.join(folder, "voice.wav")
        write_float_wav(voice_wav, [voice, voice], rate)

        def render(name, values, source_wav):
            state = os.path.join(folder, name + ".xml")
            with open(state, "w") as f:
                f.write(with_slot_a(text, values))
            out = os.path.join(folder, name + ".wav")
            run([demo, state, source_wav, out])
            channels = read_float_wav(out)
            peak = max(abs(v) for channel in channels for v in channel)
            dc = max(abs(sum(channel) / len(channel)) for channel in channels)
            tp = true_peak(out) if peak <= 1.0 else None
            print("%s: sample peak %.4f, true peak %s, DC %.4f" %
                  (name, peak, "%+.2f dBTP" % tp if tp is not None else "not measured", dc))
            return peak, tp, dc

        def within(name, value, low, high):
            if not low <= value <= high:
                failures.append("%s: %.4f, not within %g .. %g" % (name, value, low, high))

        peak, tp, _ = render("demo", {}, drums)
        within("demo sample peak", peak, 0.9, 1.0)
        within("demo true peak (dBTP)", tp, -0.2, 0.3)
        peak, tp, _ = render("in24", {IN: 1.0}, drums)
        within("In +24 sample peak", peak, 0.99, 1.0)
        within("In +24 true peak (dBTP)", tp, 0.7, 1.7)
        peak, _, dc = render("in24_voice", {IN: 1.0}, voice_wav)
        within("In +24 voice sample peak", peak, 0.99, 1.0)
        within("In +24 voice DC", dc, 0.035, 0.07)
        _, _, dc = render("in24_voice_unlimited", {IN: 1.0, LIMIT: 0.0}, voice_wav)
        within("In +24 voice DC with Limit off", dc, 0.0, 0.025)
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
