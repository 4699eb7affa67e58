#!/usr/bin/env python3
"""jalv (Debian's LV2 host) loads each LV2 plug-in of the bundle as a JACK
client of a private JACK server on the dummy backend (44.1 kHz, 512
frames), runs it for two seconds, lists and sets a control through its
console, and quits with no error; where the bundle holds factory presets,
the stereo plug-in loads the first one through jalv's preset command and its
controls take the preset's port values. Arguments: source folder, build
folder."""
import os
import re
import subprocess
import sys
import tempfile
import time

import lv2_tools


def first_preset(bundle):
    """The first preset of the bundle and its port values, or None."""
    with open(os.path.join(bundle, "presets.ttl")) as f:
        text = f.read()
    found = re.search(r"<([^>]+#preset-[^>]+)>\s*a pset:Preset ;(.*?)state:state", text, re.S)
    if not found:
        return None
    values = re.findall(r'lv2:symbol "(\w+)" ;\s*pset:value ([-0-9.eE+]+)', found.group(2))
    return found.group(1), {s: float(v) for s, v in values}


def main():
    build = sys.argv[2]
    lv2_tools.bundle(build)
    with tempfile.TemporaryDirectory() as home:
        env = lv2_tools.environment(build, home)
        env["JACK_DEFAULT_SERVER"] = "vandrell_lv2_%d" % os.getpid()
        env["JACK_NO_AUDIO_RESERVATION"] = "1"
        jackd = subprocess.Popen(["jackd", "--no-realtime", "-d", "dummy", "-r", "44100", "-p", "512"], env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            time.sleep(1.5)
            if jackd.poll() is not None:
                raise SystemExit("jackd did not start:\n" + jackd.stdout.read())
            presets = first_preset(lv2_tools.bundle(build))
            for uri, name in ((lv2_tools.STEREO, "vandrell"), (lv2_tools.MONO, "vandrell_mono")):
                commands = "controls\nset mix 50\ncontrols\n"
                if presets and uri == lv2_tools.STEREO:
                    # jalv reads the presets' files when it lists them.
                    commands += "presets\npreset %s\ncontrols\n" % presets[0]
                jalv = subprocess.Popen(["jalv", "-x", "-n", name, uri], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                try:
                    time.sleep(2.0)
                    # One command at a time: jalv applies some in its next cycle.
                    for command in commands.splitlines():
                        jalv.stdin.write(command + "\n")
                        jalv.stdin.flush()
                        time.sleep(0.3)
                    out, _ = jalv.communicate(timeout=30)
                except (subprocess.TimeoutExpired, BrokenPipeError):
                    jalv.kill()
                    raise SystemExit("jalv did not quit")
                lower = out.lower()
                if jalv.returncode != 0 or "error" in lower or "fail" in lower or "mix = 50.000000" not in out:
                    raise SystemExit("jalv %s (%d):\n%s" % (uri, jalv.returncode, out))
                if presets and uri == lv2_tools.STEREO:
                    last = out.rsplit("> enabled", 1)[-1]
                    shown = dict(re.findall(r"^(\w+) = ([-0-9.]+)$", "enabled" + last, re.M))
                    wrong = [s for s, v in presets[1].items() if abs(float(shown.get(s, "nan")) - v) > 1e-4]
                    if wrong:
                        raise SystemExit("jalv's controls after the preset %s: %r, expected %r" %
                                         (presets[0], shown, presets[1]))
                    print("jalv loaded the preset %s" % presets[0])
                print("jalv ran %s: %s" % (uri, " ".join(line for line in out.splitlines()
                                                          if line.startswith(("Block", "Sample rate")))))
        finally:
            jackd.terminate()
            jackd.wait(timeout=10)


if __name__ == "__main__":
    main()
