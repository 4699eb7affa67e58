"""What the LV2 checks share: the build's bundle, the environment that finds
it (and Debian's LV2 specifications) but no other copy of it, the plug-ins'
URIs and lv2info's reading of their ports."""
import os
import re
import struct
import subprocess

STEREO = "https://pellwick.example/plugins/vandrell/lv2"
MONO = STEREO + "#mono"
# The property that holds the state document.
STATE = STEREO + "#state"


def bundle(build):
    path = os.path.join(build, "lv2", "Vandrell.lv2")
    if not os.path.isfile(os.path.join(path, "manifest.ttl")):
        raise SystemExit("the LV2 bundle is not built: " + path)
    return path


def environment(build, home=None):
    env = dict(os.environ)
    env["LV2_PATH"] = os.path.join(os.path.abspath(build), "lv2") + ":/usr/lib/lv2"
    if home:
        env["HOME"] = home
    return env


def run(command, env, timeout=120, check=True):
    done = subprocess.run(command, capture_output=True, text=True, env=env, timeout=timeout)
    if check and done.returncode != 0:
        raise SystemExit("%s failed (%d):\n%s%s" % (" ".join(command), done.returncode, done.stdout, done.stderr))
    return done


def ports(build, uri):
    """lv2info's ports of the plug-in: a list of dicts (index, symbol, name,
    types, minimum, maximum, default, scale points, properties)."""
    text = run(["lv2info", uri], environment(build)).stdout
    found = []
    for block in re.split(r"\n\tPort (\d+):\n", text)[1:]:
        if block.isdigit():
            found.append({"index": int(block), "types": [], "properties": [], "points": {}})
            continue
        port = found[-1]
        key = None
        for line in block.split("\n"):
            m = re.match(r"\t\t(\w[\w ]*):\s*(.*)$", line)
            if m:
                key, value = m.group(1), m.group(2)
            elif (line.startswith("\t\t\t") or line.startswith("\t\t ")) and key:
                value = line.strip()
            else:
                continue
            if key == "Type":
                port["types"].append(value)
            elif key == "Properties":
                port["properties"].append(value)
            elif key == "Scale Points":
                p = re.match(r"([-0-9.]+) = \"(.*)\"", value)
                if p:
                    port["points"][float(p.group(1))] = p.group(2)
            elif key in ("Symbol", "Name"):
                port[key.lower()] = value
            elif key in ("Minimum", "Maximum", "Default"):
                port[key.lower()] = float(value)
    return found


def float32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def demo_ratios(source):
    with open(os.path.join(source, "tools", "demo", "demo_state.xml")) as f:
        text = f.read()
    hexa = re.search(r"<a>([0-9A-F]+)</a>", text).group(1)
    return list(struct.unpack("<12d", bytes.fromhex(hexa)))


def port_value(port, ratio):
    """The port value a host gives for the macro's ratio, and the ratio the
    plug-in then applies (its reading of that float)."""
    if port["points"]:
        steps = len(port["points"]) - 1
        value = float(round(ratio * steps))
        return value, value / steps
    if "http://lv2plug.in/ns/lv2core#toggled" in port["properties"]:
        value = 1.0 if ratio >= 0.5 else 0.0
        return value, value
    low, high = port["minimum"], port["maximum"]
    value = float32(low + ratio * (high - low))
    return value, (value - low) / (high - low)
