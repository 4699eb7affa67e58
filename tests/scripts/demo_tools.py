"""The demo's tools in a build folder, as the checks run them."""
import os


def demo_tools(build):
    """vandrell-demo, vandrell-host and the Vandrell VST 3 module of the
    build; stops the check naming the first one not built."""
    paths = (os.path.join(build, "tools", "vandrell-demo"), os.path.join(build, "tools", "vandrell-host"),
             os.path.join(build, "vst3", "Vandrell.vst3"))
    for path in paths:
        if not os.path.exists(path):
            raise SystemExit(path + " is not built")
    return paths


def run_step(step, timeout=900, env=None):
    """A tool's standard output; stops the check with its status and output
    when it fails. env: variables to set for the step."""
    import os
    import subprocess
    full = dict(os.environ, **env) if env else None
    result = subprocess.run(step, capture_output=True, text=True, timeout=timeout, env=full)
    if result.returncode != 0:
        raise SystemExit("%s: status %d\n%s%s" % (" ".join(step), result.returncode, result.stdout, result.stderr))
    return result.stdout


def with_slot_a(text, values):
    """A saved state's text with macro controls of slot A set: values maps
    a control's number (0 Mix ... 11 Random) to its value."""
    import re
    import struct
    found = re.search(r"<a>([0-9A-Fa-f]+)</a>", text)
    stored = list(struct.unpack("<%dd" % (len(found.group(1)) // 16), bytes.fromhex(found.group(1))))
    for index, value in values.items():
        stored[index] = value
    return text[:found.start(1)] + struct.pack("<%dd" % len(stored), *stored).hex().upper() + text[found.end(1):]
