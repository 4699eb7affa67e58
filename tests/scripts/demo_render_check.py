#!/usr/bin/env python3
"""What scripts/demo does, on the build at hand: the committed demo input
rendered with the demo state in process and through the Vandrell VST 3
module (its latency compensated by the offline host); the two renders must
agree within 1e-5 over the whole file, neither silent, and a spectrogram is
written. Arguments: source folder, build folder."""
import os
import subprocess
import sys
import tempfile


def main():
    source, build = sys.argv[1], sys.argv[2]
    demo = os.path.join(build, "tools", "vandrell-demo")
    host = os.path.join(build, "tools", "vandrell-host")
    module = os.path.join(build, "vst3", "Vandrell.vst3")
    for path in (demo, host, module):
        if not os.path.exists(path):
            raise SystemExit(path + " is not built")
    state = os.path.join(source, "tools", "demo", "demo_state.xml")
    wav = os.path.join(source, "tools", "demo", "demo_input.wav")
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "out.wav")
        vst3 = os.path.join(folder, "out_vst3.wav")
        steps = [[demo, state, wav, out],
                 [host, "--format", "vst3", "--module", module, "render", wav, vst3, "--state", state],
                 [demo, "--compare", out, vst3]]
        for step in steps:
            result = subprocess.run(step, capture_output=True, text=True)
            sys.stdout.write(result.stdout)
            if result.returncode != 0:
                raise SystemExit("%s: status %d\n%s" % (" ".join(step), result.returncode, result.stderr))
        picture = os.path.join(folder, "out_spectrogram.png")
        if not os.path.exists(picture) or os.path.getsize(picture) < 1000:
            raise SystemExit("no spectrogram written")


if __name__ == "__main__":
    main()
