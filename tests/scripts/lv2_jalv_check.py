#!/usr/bin/env python3
"""jalv (Debian's LV2 host) loads each LV2 plug-in of the bundle as a JACK
client of a private JACK server on the dummy backend (44.1 kHz, 512
frames), runs it for two seconds, lists and sets a control through its
console, and quits with no error. Arguments: source folder, build folder."""
import os
import subprocess
import sys
import tempfile
import time

import lv2_tools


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
            for uri, name in ((lv2_tools.STEREO, "vandrell"), (lv2_tools.MONO, "vandrell_mono")):
                jalv = subprocess.Popen(["jalv", "-x", "-n", name, uri], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                try:
                    time.sleep(2.0)
                    out, _ = jalv.communicate("controls\nset mix 50\ncontrols\n", timeout=30)
                except subprocess.TimeoutExpired:
                    jalv.kill()
                    raise SystemExit("jalv did not quit")
                lower = out.lower()
                if jalv.returncode != 0 or "error" in lower or "fail" in lower or "mix = 50.000000" not in out:
                    raise SystemExit("jalv %s (%d):\n%s" % (uri, jalv.returncode, out))
                print("jalv ran %s: %s" % (uri, " ".join(line for line in out.splitlines()
                                                          if line.startswith(("Block", "Sample rate")))))
        finally:
            jackd.terminate()
            jackd.wait(timeout=10)


if __name__ == "__main__":
    main()
