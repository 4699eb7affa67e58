#!/usr/bin/env python3
"""The product in Debian's Ardour, headless (its Lua tool on the dummy
backend): the plug-in is copied out of the build tree (which is moved out of
reach meanwhile) and scanned there; a session records a take, whose source
files are then replaced by a 4 s input (Ardour's Lua cannot import audio
without its editor); Ardour exports the track dry, then with the plug-in
and a few parameters set, then again after the session was saved and
reopened, and once more. The wet exports must equal `vandrell-host render`
of Ardour's own dry export (its region fades change the input) within 1e-6,
the latency compensated by both, and the two exports of the reopened
session each other. Then the demo state (2x oversampling, so another
latency) is put into the saved session as the plug-in's state and the
reopened session's export, and the render of Ardour's command-line exporter
(ardour7-export), must equal the render of that state. The exporter ends
its silent pre-roll with a block of one near-silent sample, then plays in
blocks of 1024. A VST 2 echo on the kit alone (no timers, a latency, its
lines cleared on activation) goes through both exports of one session too
and must render alike in both. Ardour must show the full parameter names and
offer no meter or product-switched parameter for automation. Last, a copy of
the session holding an impulse is exported with the delay on, fully wet, once
with the tempo map at 90 BPM and once at 120: the synchronised delay's echoes
must come a quarter note apart at each tempo. And the demo-state session
rolls in real time twice, recorded into a second track fed by the plug-in's,
once with the session saved every 10 ms meanwhile: the takes must be equal.

Through LV2 Ardour finds the bundle itself (no scanner); its exports are
compared with the VST 3 render of the same values (the ports' values read
back into the macros' ratios), the demo state's latency is checked as
Ardour reports it, and the state Ardour keeps must come back byte for byte
from a reopened session saved again (lv2_*() below).

Usage: ardour_pass.py BUILD [FORMAT...]   (formats: vst2, vst3, lv2; default vst2)
"""
import base64
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "scripts"))
from float_wav import read_float_wav, write_float_wav  # noqa: E402
import lv2_tools  # noqa: E402

RATE = 44100
SECONDS = 4
TOLERANCE = 1e-6
# Host parameter, value: "Mix (Fire)", "Delay Enable" (a switch of two
# modules, set live with no editor open) and "Out".
POINTS = [(0, 0.6), (7, 1.0), (9, 0.4)]
# Ardour's own 32-bit float WAV format, in a preset of ours.
PRESET_ID = "4f0b7c52-6c1e-4d2a-9a57-1a2b3c4d5e6f"
FLOAT_FORMAT_ID = "20b4ab09-6452-4cb3-bd66-b921cdbd2942"
# The synchronised delay's echoes follow the session's tempo: a quarter note
# apart, in milliseconds, within half a millisecond. "Delay Enable" on and
# "Mix" fully wet; the rest as set up.
TEMPOS = [(90, 60000.0 / 90), (120, 60000.0 / 120)]
SPACING_TOLERANCE_MS = 0.5
# The real-time rolls' length, in seconds of the take.
ROLL_SECONDS = 3.0
DELAY_POINTS = [(7, 1.0), (0, 1.0)]
IMPULSE_AT = 0.5
# The demo state's latency at 44.1 kHz (2x oversampling).
DEMO_LATENCY = 2818
ARDOUR_LUA = "ardour7-lua"
SCANNERS = {"vst2": "/usr/lib/ardour7/ardour-vst-scanner", "vst3": "/usr/lib/ardour7/ardour-vst3-scanner"}
PLUGIN_TYPES = {"vst2": "LXVST", "vst3": "VST3", "lv2": "LV2"}

LUA_COMMON = """
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend, "no dummy backend")
backend:set_sample_rate(%(rate)d)
backend:set_buffer_size(512)
function export(s, folder, name)
  local e = s:simple_export()
  e:set_name(name)
  e:set_folder(folder .. "/" .. name)
  assert(e:set_preset("%(preset)s"), "no export preset")
  assert(e:run_export(), "export failed")
end
-- The arming ends in the process thread: a session saved before it keeps
-- the track armed, and Ardour then plays an armed track's disk material
-- ahead by the plug-in's latency, its first samples never reaching it.
function disarm(track)
  track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
  local waited = 0
  while track:rec_enable_control():get_value() ~= 0 and waited < 100 do
    ARDOUR.LuaAPI.usleep(50000)
    waited = waited + 1
  end
  assert(track:rec_enable_control():get_value() == 0, "the track stays armed")
end
-- Now and then Ardour leaves a second region beside the take, over the
-- same files (empty, or holding samples too): the longest is the take.
function print_take(track)
  local take = nil
  for r in track:playlist():region_list():iter() do
    if r:length():samples() > 0 and (take == nil or r:length():samples() > take:length():samples()) then take = r end
  end
  if take ~= nil then
    local ar = take:to_audioregion()
    for i = 0, ar:n_channels() - 1 do print("SOURCE " .. ar:source(i):to_filesource():path()) end
    print("LENGTH " .. take:length():samples())
    print("POSITION " .. take:position():samples() .. " " .. take:start():samples())
  end
end
-- Routes and processors a script still holds are destroyed by Lua's
-- collector; after close_session that touches Ardour's freed engine state
-- (heap corruption at exit), so scripts drop them and collect first, then
-- close the session here.
function close()
  backend = nil
  collectgarbage()
  collectgarbage()
  close_session()
end
-- The pass's session at path, and its track "T".
function open(path)
  local s = load_session(path, "pass")
  assert(s, "no session")
  local t = s:route_by_name("T")
  assert(not t:isnil(), "no track")
  return s, t
end
-- The plug-in called name (of Ardour's type) first on the track.
function insert(s, t, name, type)
  local p = ARDOUR.LuaAPI.new_plugin(s, name, type, "")
  assert(not p:isnil(), "Ardour found no " .. name .. " plug-in")
  assert(t:add_processor_by_index(p, 0, nil, true) == 0, "the plug-in " .. name .. " was not added")
  return p
end
function save(s)
  s:save_state("", false, false, false, false, false)
end
"""

LUA_RECORD = """
local s = create_session("%(session)s", "pass", %(rate)d)
assert(s, "no session")
local t = s:new_audio_track(2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
t:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
s:maybe_enable_record(false)
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(%(record_us)d)
s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(500000)
disarm(t)
print_take(t)
save(s)
t = nil
close()
"""

LUA_PLUGIN = """
local s, t = open("%(session)s")
assert(t:rec_enable_control():get_value() == 0, "the track is armed")
export(s, "%(out)s", "dry")
local p = insert(s, t, "Vandrell", ARDOUR.PluginType.%(type)s)
local plugin = p:to_insert():plugin(0)
local automatable = {}
for a in p:to_automatable():all_automatable_params():iter() do
  if a:type() == ARDOUR.AutomationType.PluginAutomation then automatable[a:id()] = true end
end
for i = 0, plugin:parameter_count() - 1 do
  if plugin:parameter_is_control(i) then
    local _, t = plugin:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
    local input = plugin:parameter_is_input(i)
    print(string.format("PARAMETER %%d %%s|%%s", i, t[2].label, (input and automatable[i]) and "1" or "0"))
  end
end
%(points)s
ARDOUR.LuaAPI.usleep(300000)
export(s, "%(out)s", "wet")
save(s)
t, p, plugin = nil, nil, nil
close()
"""

LUA_CONTROL = """
local s, t = open("%(control)s")
local p = insert(s, t, "Vandrell Raw Echo", ARDOUR.PluginType.LXVST)
ARDOUR.LuaAPI.usleep(300000)
save(s)
export(s, "%(out)s", "control")
t, p = nil, nil
close()
"""

# The tempo is set through the session's tempo map; the take is an impulse.
LUA_TEMPO = """
local s, t = open("%(tempo)s")
local p = insert(s, t, "Vandrell", ARDOUR.PluginType.%(type)s)
%(delay_points)s
for _, bpm in ipairs({%(tempos)s}) do
  local map = Temporal.TempoMap.fetch_writable()
  map:set_tempo(Temporal.Tempo(bpm, bpm, 4), Temporal.timepos_t(0))
  Temporal.TempoMap.update(map)
  map = nil
  print(string.format("TEMPO %%d %%.3f", bpm, Temporal.TempoMap.read():quarters_per_minute_at(Temporal.timepos_t(0))))
  ARDOUR.LuaAPI.usleep(300000)
  export(s, "%(out)s", "tempo" .. bpm)
end
t, p = nil, nil
close()
"""

LUA_RELOAD = """
local s = open("%(session)s")
export(s, "%(out)s", "%(name)s")
local p = s:route_by_name("T"):nth_plugin(0)
if not p:isnil() then print("LATENCY " .. p:signal_latency()) end
p = nil
save(s)
close()
"""

# A real-time roll of the session recorded into a second track fed by the
# plug-in's track, with the session saved every 10 ms meanwhile or not.
LUA_ROLL = """
local s, t = open("%(roll)s")
local r = s:new_audio_track(2, 2, nil, 1, "R", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
r:input():disconnect_all(nil)
for c = 0, 1 do
  assert(r:input():nth(c):connect(t:output():nth(c):name()) == 0, "the recorder is not connected")
end
r:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
s:goto_start(false)
ARDOUR.LuaAPI.usleep(300000)
s:maybe_enable_record(false)
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
local saves = 0
while s:transport_sample() < %(roll_samples)d do
  if %(saving)s then
    save(s)
    saves = saves + 1
  end
  ARDOUR.LuaAPI.usleep(10000)
end
s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(500000)
disarm(r)
print("SAVES " .. saves)
print_take(r)
t, r = nil, nil
close()
"""

PRESET = """<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="%s" name="Float WAV for tests">
  <ExportFormat id="%s"/>
  <ExportFilename>
    <Folder relative="0" path=""/>
    <Field name="label" enabled="1"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="0"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
""" % (PRESET_ID, FLOAT_FORMAT_ID)


def signal(frames):
    left, right, noise = [], [], 1
    for i in range(frames):
        t = i / RATE
        noise = (noise * 1664525 + 1013904223) % (1 << 32)
        v = 0.3 * math.sin(2 * math.pi * 220 * t) + 0.2 * math.sin(2 * math.pi * 331 * t) + 0.05 * (noise / 2.0**32 - 0.5)
        left.append(v)
        right.append(0.8 * v + 0.1 * math.sin(2 * math.pi * 97 * t))
    return [left, right]


def run_lua(script, env, folder, name):
    path = os.path.join(folder, name + ".lua")
    with open(path, "w") as f:
        f.write(script)
    run = subprocess.run([ARDOUR_LUA, path], env=env, capture_output=True, text=True, timeout=240)
    out = run.stdout + run.stderr
    if run.returncode != 0 or "Error:" in out:
        raise SystemExit("ardour (%s) failed (status %d):\n%s" % (name, run.returncode, out[-4000:]))
    return out


def largest_difference(a, b):
    if len(a) != len(b) or any(len(x) != len(y) for x, y in zip(a, b)):
        raise SystemExit("lengths differ: %r against %r" % ([len(x) for x in a], [len(y) for y in b]))
    return max(max(abs(p - q) for p, q in zip(x, y)) for x, y in zip(a, b))


def first_difference(a, b):
    return next((i for i in range(min(len(a[0]), len(b[0])))
                 if any(abs(x[i] - y[i]) > TOLERANCE for x, y in zip(a, b))), -1)


DEMO_STATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "demo", "demo_state.xml")


def demo_state():
    with open(DEMO_STATE, "rb") as f:
        return f.read()


def put_state(path, fmt, state):
    """Replaces the plug-in's saved state in Ardour's session file: VST 2
    keeps the chunk itself, VST 3 the preset file form (its header, the
    component's and the controller's states, their list)."""
    with open(path) as f:
        text = f.read()
    found = list(re.finditer(r"(<chunk[^>]*>)([^<]*)(</chunk>)", text))
    if len(found) != 1:
        raise SystemExit("%s: %d plug-in states in the session, not one" % (path, len(found)))
    chunk = found[0]
    if fmt == "vst2":
        data = state
    else:
        old = base64.b64decode(chunk.group(2))
        if old[:4] != b"VST3" or len(old) < 48:
            raise SystemExit("%s: the VST 3 state is not in the preset file form" % path)
        head = 48
        data = (old[:40] + struct.pack("<q", head + 2 * len(state)) + state + state + b"List" + struct.pack("<i", 2) +
                b"Comp" + struct.pack("<qq", head, len(state)) + b"Cont" + struct.pack("<qq", head + len(state), len(state)))
    text = text[:chunk.start(2)] + base64.b64encode(data).decode() + text[chunk.end(2):]
    with open(path, "w") as f:
        f.write(text)


def echo_centres(channels, count=4):
    """The strongest echoes' times in samples, in order: the bursts of the
    energy (1 ms averages, 200 ms apart at least, down to 40 dB under the
    strongest), each at its energy's centre within 60 ms. The centre, not
    the loudest sample: the spectral delay smears each echo over tens of
    milliseconds, and its loudest sample wanders by a cycle or two."""
    frames = len(channels[0])
    energy = [sum(c[i] * c[i] for c in channels) for i in range(frames)]
    width, gap, half = RATE // 1000, RATE // 5, int(0.06 * RATE)
    running = [0.0]
    for v in energy:
        running.append(running[-1] + v)
    work = [running[i + width] - running[i] for i in range(frames - width)]
    top = max(work)
    centres = []
    while len(centres) < count:
        peak = max(range(len(work)), key=work.__getitem__)
        if work[peak] <= top * 1e-4:
            break
        middle = peak + width // 2
        lo, hi = max(0, middle - half), min(frames, middle + half)
        centres.append(sum(k * energy[k] for k in range(lo, hi)) / (running[hi] - running[lo]))
        for k in range(max(0, peak - gap), min(len(work), peak + gap)):
            work[k] = 0.0
    return sorted(centres)


def cpu_flags():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("flags"):
                    return set(line.split(":", 1)[1].split())
    except OSError:
        pass
    return set()


def ardour_fpu_flags():
    """Debian's Ardour 7.3 corrupts its own heap now and then in a headless
    session on processors where it picks its AVX mixing routines (about one
    run in four on an AMD Zen 5, with its own ACE Delay plug-in and no
    Vandrell loaded; never in 20 runs with its SSE routines). Ardour takes
    its processor features from ARDOUR_FPU_FLAGS when set (flush to zero,
    denormals are zero, SSE, SSE2 = 0xf), so on such processors the pass
    keeps it on SSE."""
    flags = cpu_flags()
    if "avx" in flags and "sse2" in flags:
        return "15"
    return None


def roll_with_saves(env, folder, session, fmt):
    """The session (the demo state in the plug-in) rolled in real time and
    recorded into a second track, once with the session saved every 10 ms
    meanwhile and once without: the two takes must be equal on the
    timeline."""
    takes = {}
    for saving in (False, True):
        name = "roll-saving" if saving else "roll-plain"
        roll = os.path.join(folder, name)
        shutil.copytree(session, roll)
        keys = {"rate": RATE, "preset": PRESET_ID, "roll": roll, "saving": "true" if saving else "false",
                "roll_samples": int(ROLL_SECONDS * RATE)}
        out = run_lua((LUA_COMMON + LUA_ROLL) % keys, env, folder, name)
        sources = [l.split(" ", 1)[1] for l in out.splitlines() if l.startswith("SOURCE ")]
        position = [l.split()[1:] for l in out.splitlines() if l.startswith("POSITION ")]
        saves = [int(l.split()[1]) for l in out.splitlines() if l.startswith("SAVES ")]
        if len(sources) != 2 or not position:
            raise SystemExit("%s: the %s roll recorded no stereo take:\n%s" % (fmt, name, out[-3000:]))
        at, start = int(position[0][0]), int(position[0][1])
        takes[saving] = (at - start, [read_float_wav(p)[0] for p in sources], saves[0] if saves else 0)
    (plain_at, plain, _), (saving_at, saved, saves) = takes[False], takes[True]
    # From the later start on, over what both hold.
    first = max(plain_at, saving_at)
    frames = min(plain_at + len(plain[0]), saving_at + len(saved[0])) - first
    if frames < int((ROLL_SECONDS - 1) * RATE):
        raise SystemExit("%s: the rolls overlap by %d samples only" % (fmt, frames))
    a = [c[first - plain_at:first - plain_at + frames] for c in plain]
    b = [c[first - saving_at:first - saving_at + frames] for c in saved]
    worst = largest_difference(a, b)
    loudest = max(max(abs(v) for v in c) for c in a)
    print("%s: a real-time roll with %d session saves every 10 ms against one without, recorded: %.3g over %d "
          "samples (peak %.3g)" % (fmt, saves, worst, frames, loudest))
    if saves < 50 or loudest < 0.01:
        raise SystemExit("%s: the roll with saves saved %d times, its take peaks at %.3g" % (fmt, saves, loudest))
    if worst > TOLERANCE:
        raise SystemExit("%s: the roll with session saves departs from the one without at sample %d (%.3g)" %
                         (fmt, first + first_difference(a, b), worst))


def lua_points(points):
    return "\n".join("ARDOUR.LuaAPI.set_processor_param(p, %d, %r)" % point for point in points)


# --- LV2: Ardour counts the control ports as parameters (the latency
# output, "Enabled", then the macros) and sets them in their own units.
LV2_FIRST_MACRO = 2


def lv2_points(build, points):
    """The host parameter points as Ardour's LV2 parameters in port units,
    and as the VST 3 points of the ratios the plug-in then applies."""
    ports = [p for p in lv2_tools.ports(build, lv2_tools.STEREO) if p["index"] >= 7]
    lua, reference = [], []
    for index, ratio in points:
        value, applied = lv2_tools.port_value(ports[index], ratio)
        lua.append((LV2_FIRST_MACRO + index, value))
        reference.append((index, applied))
    return lua, reference


def lv2_state_file(session):
    """The state Ardour saved for the one plug-in: its state.ttl (the
    session names the folder)."""
    with open(os.path.join(session, "pass.ardour")) as f:
        text = f.read()
    found = re.findall(r'<lv2[^>]*state-dir="([^"]+)"', text)
    if len(found) != 1:
        raise SystemExit("%s: %d LV2 plug-in states in the session, not one" % (session, len(found)))
    path = os.path.join(session, "plugins", found[0], "state.ttl")
    if not os.path.exists(path):
        matches = [os.path.join(r, "state.ttl") for r, _, files in os.walk(os.path.join(session, "plugins"))
                   if "state.ttl" in files and os.path.basename(r) == found[0]]
        if len(matches) != 1:
            raise SystemExit("%s: no state.ttl for %s" % (session, found[0]))
        path = matches[0]
    return path


# Ardour's state.ttl writes the document as a base64 literal, long ones in
# triple quotes.
LV2_CHUNK = re.compile(r'(<%s>\s*(?:"""|"))([A-Za-z0-9+/=\s]*)((?:"""|")\^\^xsd:base64Binary)' % re.escape(lv2_tools.STATE))


def lv2_saved_state(session):
    with open(lv2_state_file(session)) as f:
        found = LV2_CHUNK.findall(f.read())
    if len(found) != 1:
        raise SystemExit("%s: %d states of ours in the plug-in's state.ttl" % (session, len(found)))
    return base64.b64decode("".join(found[0][1].split()))


def lv2_put_state(build, session, state):
    """The demo state as the plug-in's saved state: the document in its
    state.ttl, and its port values (where Ardour keeps them: the session's
    Port entries and the state file's) those of the document's macros, as
    a session Ardour saved holds them."""
    ports = [p for p in lv2_tools.ports(build, lv2_tools.STEREO) if p["index"] >= 7]
    values = {p["symbol"]: lv2_tools.port_value(p, r)[0]
              for p, r in zip(ports, lv2_tools.demo_ratios(os.path.join(os.path.dirname(DEMO_STATE), "..", "..")))}
    path = lv2_state_file(session)
    with open(path) as f:
        text = f.read()
    text, count = LV2_CHUNK.subn(lambda m: m.group(1) + base64.b64encode(state).decode() + m.group(3), text)
    if count != 1:
        raise SystemExit("%s: no state of ours to replace" % path)
    for symbol, value in values.items():
        text = re.sub(r'(lv2:symbol "%s" ;\s*pset:value )[-0-9.eE+]+' % symbol, lambda m: m.group(1) + repr(value), text)
    with open(path, "w") as f:
        f.write(text)
    xml = os.path.join(session, "pass.ardour")
    with open(xml) as f:
        text = f.read()
    for symbol, value in values.items():
        text = re.sub(r'(<Port symbol="%s" value=")[^"]*(")' % symbol, lambda m: m.group(1) + repr(value) + m.group(2),
                      text)
    with open(xml, "w") as f:
        f.write(text)


LUA_RESAVE = """
local s = open("%(session)s")
ARDOUR.LuaAPI.usleep(300000)
save(s)
close()
"""


def lv2_check_resave(session, demo_run, keys, env, folder):
    """The state Ardour saved from the reopened demo session is the state
    it saves again after reopening that: byte for byte. Its size."""
    first = lv2_saved_state(session)
    run_lua((LUA_COMMON + LUA_RESAVE) % keys, env, folder, "resave")
    second = lv2_saved_state(session)
    if first != second:
        raise SystemExit("lv2: the state saved after reopening differs (%d bytes, then %d)" % (len(first), len(second)))
    return len(second)


def run_format(build, fmt, folder):
    env = dict(os.environ)
    fpu = ardour_fpu_flags()
    if fpu is not None and "ARDOUR_FPU_FLAGS" not in env:
        env["ARDOUR_FPU_FLAGS"] = fpu
    env["HOME"] = os.path.join(folder, "home")
    env["XDG_CONFIG_HOME"] = os.path.join(env["HOME"], ".config")
    env["XDG_CACHE_HOME"] = os.path.join(env["HOME"], ".cache")
    os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "ardour7", "export"), exist_ok=True)
    with open(os.path.join(env["XDG_CONFIG_HOME"], "ardour7", "export", "float.preset"), "w") as f:
        f.write(PRESET)
    # The plug-in as a user installs it, out of the build tree.
    plugins = os.path.join(folder, "plugins")
    bundle = os.path.join(build, "vst3", "Vandrell.vst3")
    if fmt == "lv2":
        bundle = os.path.join(build, "lv2", "Vandrell.lv2")
        target = os.path.join(plugins, "lv2")
        os.makedirs(target)
        module = os.path.join(target, "Vandrell.lv2")
        shutil.copytree(bundle, module)
        env["LV2_PATH"] = target + ":/usr/lib/lv2"
    elif fmt == "vst2":
        target = os.path.join(plugins, "vst")
        shutil.copytree(os.path.join(bundle, "Contents", "x86_64-linux"), target)
        module = os.path.join(target, "Vandrell.so")
        env["LXVST_PATH"] = target
    else:
        target = os.path.join(plugins, "vst3")
        os.makedirs(target)
        module = os.path.join(target, "Vandrell.vst3")
        shutil.copytree(bundle, module)
        env["VST3_PATH"] = target
    host = os.path.join(build, "tools", "vandrell-host")
    session = os.path.join(folder, "session")
    out = os.path.join(folder, "out")
    for name in ("dry", "wet", "reloaded", "again", "demo", "control") + tuple("tempo%d" % bpm for bpm, _ in TEMPOS):
        os.makedirs(os.path.join(out, name))
    keys = {"rate": RATE, "preset": PRESET_ID, "session": session, "out": out, "type": PLUGIN_TYPES[fmt],
            "control": os.path.join(folder, "control"), "tempo": os.path.join(folder, "tempo"),
            "tempos": ", ".join(str(bpm) for bpm, _ in TEMPOS),
            "record_us": int((SECONDS + 1.5) * 1e6)}
    # What vandrell-host renders as the reference: the format itself, or for
    # LV2 the VST 3 bundle with the ratios the LV2 ports give.
    points, delay_points, reference = POINTS, DELAY_POINTS, (fmt, module, POINTS)
    if fmt == "lv2":
        points, lv2_reference = lv2_points(build, POINTS)
        delay_points, _ = lv2_points(build, DELAY_POINTS)
        reference = ("vst3", os.path.join(build, "vst3", "Vandrell.vst3"), lv2_reference)
    keys["points"], keys["delay_points"] = lua_points(points), lua_points(delay_points)

    # The build tree is out of reach while Ardour runs.
    away = bundle + ".away"
    os.rename(bundle, away)
    try:
        # Ardour finds LV2 bundles itself when it starts (new_plugin fails without).
        if fmt in SCANNERS:
            scanner_env = dict(env, LD_LIBRARY_PATH="/usr/lib/ardour7")
            scan = subprocess.run([SCANNERS[fmt], "-f", module], env=scanner_env, capture_output=True, text=True,
                                  timeout=120)
            # The path names the module too: only the scanner's own find counts.
            if scan.returncode != 0 or not re.search(r"Found Plugin: .*Vandrell", scan.stdout + scan.stderr):
                raise SystemExit("the %s scan failed:\n%s" % (fmt, (scan.stdout + scan.stderr)[-3000:]))
        recorded = run_lua((LUA_COMMON + LUA_RECORD) % keys, env, folder, "record")
        sources = [l.split(" ", 1)[1] for l in recorded.splitlines() if l.startswith("SOURCE ")]
        length = [int(l.split()[1]) for l in recorded.splitlines() if l.startswith("LENGTH ")]
        if len(sources) != 2 or not length or length[0] < SECONDS * RATE:
            raise SystemExit("the take is not a stereo take of %d s: %r %r" % (SECONDS, sources, length))
        channels = signal(SECONDS * RATE)
        for c, path in enumerate(sources):
            write_float_wav(path, [channels[c] + [0.0] * (length[0] - SECONDS * RATE)], RATE)
        # The same take without the product, for a plug-in without timers.
        shutil.copytree(session, keys["control"])
        # And an impulse, for the echoes' spacing.
        shutil.copytree(session, keys["tempo"])
        impulse = [0.0] * length[0]
        impulse[int(IMPULSE_AT * RATE)] = 0.5
        for path in sources:
            write_float_wav(os.path.join(keys["tempo"], os.path.relpath(path, session)), [impulse], RATE)
        shown = run_lua((LUA_COMMON + LUA_PLUGIN) % keys, env, folder, "plugin")
        run_lua((LUA_COMMON + LUA_RELOAD) % dict(keys, name="reloaded"), env, folder, "reload")
        run_lua((LUA_COMMON + LUA_RELOAD) % dict(keys, name="again"), env, folder, "again")
        # The demo state as the plug-in's saved state in the session: its
        # latency (2x oversampling) differs from the defaults'.
        if fmt == "lv2":
            lv2_put_state(build, session, demo_state())
        else:
            put_state(os.path.join(session, "pass.ardour"), fmt, demo_state())
        demo_run = run_lua((LUA_COMMON + LUA_RELOAD) % dict(keys, name="demo"), env, folder, "demo")
        if fmt == "lv2":
            lv2_resaved = lv2_check_resave(session, demo_run, keys, env, folder)
        exporter = os.path.join(folder, "exporter.wav")
        run = subprocess.run(["ardour7-export", "-b", "float", "-s", str(RATE), "-o", exporter, session, "pass"],
                             env=env, capture_output=True, text=True, timeout=240)
        if run.returncode != 0 or not os.path.exists(exporter):
            raise SystemExit("ardour7-export failed (status %d):\n%s" % (run.returncode, (run.stdout + run.stderr)[-3000:]))
        roll_with_saves(env, folder, session, fmt)
        # A VST 2 echo on the kit alone, without timers or idle, through
        # both exports of one session: they must agree.
        echo = os.path.join(plugins, "control")
        os.makedirs(echo)
        # With its build time: one copied this second reads as changed since the scan.
        shutil.copy2(os.path.join(build, "tests", "VandrellRawEcho.so"), echo)
        control_env = dict(env, LXVST_PATH=echo)
        subprocess.run([SCANNERS["vst2"], "-f", os.path.join(echo, "VandrellRawEcho.so")],
                       env=dict(control_env, LD_LIBRARY_PATH="/usr/lib/ardour7"), capture_output=True, timeout=120)
        run_lua((LUA_COMMON + LUA_CONTROL) % keys, control_env, folder, "control")
        control_cli = os.path.join(folder, "control-exporter.wav")
        run = subprocess.run(["ardour7-export", "-b", "float", "-s", str(RATE), "-o", control_cli, keys["control"], "pass"],
                             env=control_env, capture_output=True, text=True, timeout=240)
        if run.returncode != 0 or not os.path.exists(control_cli):
            raise SystemExit("ardour7-export (echo) failed (status %d):\n%s" %
                             (run.returncode, (run.stdout + run.stderr)[-3000:]))
        tempo_run = run_lua((LUA_COMMON + LUA_TEMPO) % keys, env, folder, "tempo")
    finally:
        os.rename(away, bundle)

    parameters = {}
    for line in shown.splitlines():
        if line.startswith("PARAMETER "):
            index, rest = line[len("PARAMETER "):].split(" ", 1)
            label, automatable = rest.rsplit("|", 1)
            parameters[int(index)] = (label, automatable == "1")
    if not parameters:
        raise SystemExit("Ardour listed no parameters:\n" + shown[-3000:])
    for index, (label, automatable) in sorted(parameters.items()):
        meter = " - Meters)" in label
        switched = label.startswith("Enabled (") or label.startswith("Bank (")
        if (meter or switched) and automatable:
            raise SystemExit("Ardour offers %r for automation" % label)
    long_names = [label for label, _ in parameters.values() if len(label) > 24] or [""]
    # LV2 ports carry only the macros' own names.
    if not long_names[0] and fmt != "lv2":
        raise SystemExit("Ardour shows no name past 24 characters: %r" % sorted(parameters.values())[:8])
    print("%s: Ardour shows %d parameters, %d automatable; e.g. %r" %
          (fmt, len(parameters), sum(1 for _, a in parameters.values() if a),
           long_names[0] or sorted(label for label, _ in parameters.values())[0]))

    def exported(name):
        files = [f for f in os.listdir(os.path.join(out, name)) if f.endswith(".wav")]
        if len(files) != 1:
            raise SystemExit("Ardour's %s export: %r" % (name, files))
        return os.path.join(out, name, files[0])

    dry = exported("dry")
    wet = read_float_wav(exported("wet"))
    reloaded = read_float_wav(exported("reloaded"))
    twice = largest_difference(read_float_wav(exported("again")), reloaded)
    rendered = os.path.join(folder, "rendered.wav")
    command = [host, "--format", reference[0], "--module", reference[1], "--rate", str(RATE), "--realtime", "render",
               dry, rendered]
    for index, value in reference[2]:
        command += ["--point", "%d:0:%r" % (index, value)]
    run = subprocess.run(command, capture_output=True, text=True, cwd="/")
    if run.returncode != 0:
        raise SystemExit("vandrell-host failed: " + run.stdout + run.stderr)
    expected = read_float_wav(rendered)
    worst = largest_difference(wet, expected)
    again = largest_difference(reloaded, wet)
    print("%s: Ardour's export against vandrell-host %.3g, reloaded session against the first export %.3g, "
          "its second export against its first %.3g (%s)" % (fmt, worst, again, twice, run.stdout.splitlines()[0]))
    if worst > TOLERANCE or again > TOLERANCE or twice > TOLERANCE:
        raise SystemExit("%s: the exports differ beyond %g" % (fmt, TOLERANCE))
    demo = read_float_wav(exported("demo"))
    rendered = os.path.join(folder, "rendered-demo.wav")
    command = [host, "--format", reference[0], "--module", reference[1], "--rate", str(RATE), "--realtime", "render",
               dry, rendered, "--state", DEMO_STATE]
    run = subprocess.run(command, capture_output=True, text=True, cwd="/")
    if run.returncode != 0:
        raise SystemExit("vandrell-host failed: " + run.stdout + run.stderr)
    worst = largest_difference(demo, read_float_wav(rendered))
    # The command-line exporter renders the session range, as the export.
    cli = read_float_wav(exporter)
    cli_worst = largest_difference(cli, read_float_wav(rendered))
    print("%s: the demo state loaded from the session, Ardour's export against vandrell-host %.3g, "
          "ardour7-export's %.3g (%s)" % (fmt, worst, cli_worst, run.stdout.splitlines()[0]))
    if worst > TOLERANCE:
        raise SystemExit("%s: the demo state's export differs beyond %g" % (fmt, TOLERANCE))
    control = read_float_wav(exported("control"))
    control_cli = read_float_wav(os.path.join(folder, "control-exporter.wav"))
    echo_worst = largest_difference(control_cli, control)
    print("%s: the echo without timers, ardour7-export's render against the in-session export %.3g" %
          (fmt, echo_worst))
    if cli_worst > TOLERANCE:
        raise SystemExit("%s: ardour7-export's render of the demo state departs from vandrell-host's at sample %d "
                         "(%.3g)" % (fmt, first_difference(cli, read_float_wav(rendered)), cli_worst))
    if echo_worst > TOLERANCE:
        raise SystemExit("%s: the echo's two exports differ from sample %d (%.3g)" %
                         (fmt, first_difference(control_cli, control), echo_worst))
    mapped = dict(l.split()[1:3] for l in tempo_run.splitlines() if l.startswith("TEMPO "))
    wrong = []
    for bpm, expected in TEMPOS:
        if str(bpm) not in mapped or abs(float(mapped[str(bpm)]) - bpm) > 1e-9:
            raise SystemExit("%s: Ardour's tempo map did not take %d BPM: %r" % (fmt, bpm, mapped))
        centres = echo_centres(read_float_wav(exported("tempo%d" % bpm)))
        if len(centres) < 3 or centres[0] < IMPULSE_AT * RATE:
            raise SystemExit("%s: at %d BPM the export holds no three echoes after the impulse: %r" %
                             (fmt, bpm, centres))
        spacings = [(b - a) * 1000.0 / RATE for a, b in zip(centres, centres[1:])]
        print("%s: at %d BPM the echoes come every %.3f ms (%s; a quarter note is %.3f ms)" %
              (fmt, bpm, sum(spacings) / len(spacings), ", ".join("%.3f" % v for v in spacings), expected))
        if any(abs(v - expected) > SPACING_TOLERANCE_MS for v in spacings):
            wrong.append(bpm)
    if wrong:
        raise SystemExit("%s: the echoes do not follow the session's tempo at %s BPM (%.1f ms allowed)" %
                         (fmt, ", ".join(map(str, wrong)), SPACING_TOLERANCE_MS))
    latency = [int(l.split()[1]) for l in demo_run.splitlines() if l.startswith("LATENCY ")]
    print("%s: Ardour reports the demo state's latency as %s" % (fmt, latency))
    if fmt == "lv2":
        if latency != [DEMO_LATENCY]:
            raise SystemExit("lv2: Ardour reports the latency %r with the demo state, not %d" % (latency, DEMO_LATENCY))
        print("lv2: the state Ardour keeps, saved again from the reopened session: %d bytes, identical" % lv2_resaved)


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    build = os.path.abspath(sys.argv[1])
    formats = sys.argv[2:] or ["vst2"]
    unknown = [f for f in formats if f not in PLUGIN_TYPES]
    if unknown:
        raise SystemExit("ardour_pass.py: unknown format %s (formats: vst2, vst3, lv2)" % unknown[0])
    for fmt in formats:
        keep = os.environ.get("VANDRELL_ARDOUR_KEEP")
        if keep:
            folder = tempfile.mkdtemp(prefix="vandrell-ardour-", dir=keep)
            print("kept in " + folder)
            run_format(build, fmt, folder)
            continue
        with tempfile.TemporaryDirectory(prefix="vandrell-ardour-") as folder:
            run_format(build, fmt, folder)


if __name__ == "__main__":
    main()
