#!/usr/bin/env python3
"""vandrell-host speaks LV2 through Debian's lilv: info lists both plug-ins
of the bundle, run passes, a render of the demo state (handed over as the
plug-in's state document) equals the VST 3 render of it bit for bit with
the same latency (2818 at 44.1 kHz), and the validator's checks pass over
our bundle and over another maker's plug-in (x42's balance, from Debian's
x42-plugins). Arguments: source folder, build folder."""
import os
import re
import sys
import tempfile

import lv2_tools
from float_wav import read_float_wav

DEMO_LATENCY = 2818
FOREIGN = "http://gareus.org/oss/lv2/balance"


def main():
    source, build = sys.argv[1], sys.argv[2]
    bundle = lv2_tools.bundle(build)
    env = lv2_tools.environment(build)
    host = os.path.join(build, "tools", "vandrell-host")
    lv2 = [host, "--format", "lv2", "--module", bundle]
    info = lv2_tools.run(lv2 + ["info"], env).stdout
    for uri in (lv2_tools.STEREO, lv2_tools.MONO):
        if "<%s>" % uri not in info:
            raise SystemExit("info does not list %s:\n%s" % (uri, info))
    lv2_tools.run(lv2 + ["run"], env)
    state = os.path.join(source, "tools", "demo", "demo_state.xml")
    wav = os.path.join(source, "tools", "demo", "demo_input.wav")
    with tempfile.TemporaryDirectory() as folder:
        ours = os.path.join(folder, "lv2.wav")
        theirs = os.path.join(folder, "vst3.wav")
        a = lv2_tools.run(lv2 + ["render", wav, ours, "--state", state], env).stdout
        b = lv2_tools.run([host, "--format", "vst3", "--module", os.path.join(build, "vst3", "Vandrell.vst3"), "render",
                           wav, theirs, "--state", state], env).stdout
        latencies = [int(re.search(r"latency: (\d+)", t).group(1)) for t in (a, b)]
        same = read_float_wav(ours) == read_float_wav(theirs)
    print("render of the demo state: latency %r, LV2 equal to VST 3: %s" % (latencies, same))
    if latencies != [DEMO_LATENCY, DEMO_LATENCY] or not same:
        raise SystemExit("the LV2 render of the demo state differs from the VST 3 render")
    for module in (bundle, FOREIGN):
        done = lv2_tools.run([host, "--conformance", "--format", "lv2", "--module", module], env, timeout=600,
                             check=False)
        summary = done.stdout.strip().splitlines()[-1:]
        print("conformance %s: %s" % (module, summary))
        if done.returncode != 0 or summary != ["0 failed, 0 warned"]:
            raise SystemExit("conformance over %s:\n%s" % (module, "\n".join(
                l for l in done.stdout.splitlines() if l.startswith(("FAIL", "WARN")))))


if __name__ == "__main__":
    main()
