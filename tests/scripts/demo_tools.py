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
