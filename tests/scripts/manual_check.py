#!/usr/bin/env python3
"""vandrell-manual as a user meets it: --help gives its usage, a wrong
call one line naming the fault and status 2; a run over the product's editor writes index.html whose every
"images/" picture exists as a PNG file of at least 8 pixels a side, with the
"Vandrell" heading and the page's foot; the first picture is the whole editor,
no control is named twice, every control under one kind of heading (with
bypass among them), no two controls share a picture (the same bytes), every
picture shown at its own width, the whole editor with the delay on (its
Time, Mode and Feedback row, which the editor shows only then), each kind of control has its section, every macro control of the product's
definition is documented with its help text and no help text keeps an old slip of wording, the context menu and the preset window wear the
editor's colours, and the counts it prints are the page's; a run that cannot finish fails
with status 1, its message, and no page. Arguments: source folder, build
folder."""
import os
import re
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from product_face_check import read_png  # noqa: E402


def main():
    tool = os.path.join(sys.argv[2], "tools", "vandrell-manual")
    if not os.path.exists(tool):
        raise SystemExit(tool + " is not built")
    done = subprocess.run([tool, "--help"], capture_output=True, text=True)
    if done.returncode != 0 or not done.stdout.startswith("usage: vandrell-manual FOLDER"):
        raise SystemExit("--help: status %d, %r" % (done.returncode, done.stdout))
    for args, named in (([], "no FOLDER"), (["a", "b"], "one FOLDER")):
        done = subprocess.run([tool] + args, capture_output=True, text=True)
        if done.returncode != 2 or named not in done.stderr or len(done.stderr.splitlines()) != 1:
            raise SystemExit("%s: status %d, %r" % (args, done.returncode, done.stderr))
    with tempfile.TemporaryDirectory() as home:
        folder = os.path.join(home, "manual")
        env = dict(os.environ, HOME=home)
        done = subprocess.run([tool, folder], capture_output=True, text=True, env=env, timeout=600)
        page = os.path.join(folder, "index.html")
        if done.returncode != 0:
            raise SystemExit("status %d: %s" % (done.returncode, done.stderr))
        with open(page, encoding="utf-8") as f:
            text = f.read()
        if "<h1>Vandrell</h1>" not in text or not text.endswith("</body>\n</html>\n"):
            raise SystemExit("the page lacks its heading or foot")
        names = re.findall(r'src="images/([^"]+)"', text)
        if not names:
            raise SystemExit("the page shows no picture")
        sizes = {}
        for name in names:
            with open(os.path.join(folder, "images", name), "rb") as f:
                head = f.read(24)
            if head[:8] != b"\x89PNG\r\n\x1a\n":
                raise SystemExit(name + " is no PNG file")
            sizes[name] = struct.unpack(">II", head[16:24])
        # No picture too small to show what it names.
        for name, (w, h) in sizes.items():
            if min(w, h) < 8:
                raise SystemExit("%s is %d x %d pixels" % (name, w, h))
        # The whole editor first, at the size it opens at (594 x 646 at 100 %).
        if sizes[names[0]] != (594, 646):
            raise SystemExit("the first picture, %s, is %d x %d, not the whole editor" % ((names[0],) + sizes[names[0]]))
        # Each control once: no heading name twice.
        headings = [re.sub(r"<[^>]+>", "", h).strip()
                    for h in re.findall(r"<h[2-6]>(.*?)</h[2-6]>", text, re.S)]
        twice = sorted({h for h in headings if headings.count(h) > 1})
        if twice:
            raise SystemExit("named more than once: " + ", ".join(twice))
        for wanted in ("Mix", "FREQ", "Delay Enable", "Time", "Sync", "Mode", "Feedback", "Bypass", "Context menu"):
            if wanted not in headings:
                raise SystemExit("no heading for " + wanted)
        # Each picture at its own width, as the editor shows it.
        for name, width in re.findall(r'src="images/([^"]+)" width="(\d+)"', text):
            if int(width) != min(800, sizes[name][0]):
                raise SystemExit("%s is %d pixels wide, shown at %s" % (name, sizes[name][0], width))
        # The editor's controls under one kind of heading, each with the
        # picture of its own place.
        editor = text.split("<h2>Controls</h2>")[0]
        entries = re.findall(r"<(h[2-6])>([^<]+)</h[2-6]>\s*<div align=\"center\"><img class=\"mainscreenshot\"\s+"
                             r"src=\"images/([^\"]+)\"", editor)
        per_control = [(tag, name, picture) for tag, name, picture in entries
                       if name not in ("Vandrell", "Context menu", "Presets")]
        tags = sorted({tag for tag, _, _ in per_control})
        if len(tags) != 1 or re.search(r"<h6>", editor):
            raise SystemExit("the controls' headings are %s: not one layout" % (tags + ["h6"] * bool(re.search(r"<h6>", editor))))
        seen = {}
        for _, name, picture in per_control:
            with open(os.path.join(folder, "images", picture), "rb") as f:
                data = f.read()
            if data in seen:
                raise SystemExit("%s and %s show the same picture" % (seen[data], name))
            seen[data] = name
        # The whole editor as it shows the delay's row: the delay on.
        _, _, main = read_png(os.path.join(folder, "images", names[0]))
        lit = sum(1 for y in range(495, 545) for x in range(250, 345)
                  if main[y][x][0] > 200 and 90 < main[y][x][1] < 160 and main[y][x][2] < 90)
        if lit < 1000:
            raise SystemExit("the whole editor shows the delay off (%d lit pixels of its switch) beside its row" % lit)
        # One section per kind of control on the editor, each with its picture.
        controls = text.split("<h2>Controls</h2>")[1] if "<h2>Controls</h2>" in text else ""
        kinds = re.findall(r"<h3>([^<]+)</h3>\s*<div align=\"center\"><img src=\"images/([^\"]+)\"", controls)
        if sorted(k for k, _ in kinds) != ["Button", "Knob", "Menu", "Switch", "Value display", "XY pad"]:
            raise SystemExit("control types %r" % kinds)
        # The counts it prints are the page's.
        counts = re.search(r"(\d+) pictures, (\d+) headings, (\d+) control types", done.stdout)
        types = len(re.findall(r"<h3>", text.split("<h2>Controls</h2>")[1])) if "<h2>Controls</h2>" in text else 0
        if not counts or (int(counts.group(1)), int(counts.group(2)), int(counts.group(3))) != (
                len(set(names)), len(headings), types):
            raise SystemExit("the counts %r are not the page's (%d pictures, %d headings, %d control types)"
                             % (done.stdout.strip(), len(set(names)), len(headings), types))
        # The windows the editor opens wear the editor's colours: a warm body
        # like its panels (red over blue) and the orange accent on the chosen
        # row, not the toolkit's blue-grey and teal.
        for name in ("ContextMenu.png", "Presets.png"):
            if name not in sizes:
                raise SystemExit("the page shows no " + name)
            _, _, rows = read_png(os.path.join(folder, "images", name))
            pixels = [p for row in rows for p in row]
            body = sorted(pixels, key=lambda p: p[0] + p[1] + p[2])[len(pixels) // 2]
            accent = sum(1 for p in pixels if p[0] - p[2] >= 80 and p[0] > p[1] > p[2])
            if body[0] - body[2] < 5 or accent < 200:
                raise SystemExit("%s: body %r, %d accent pixels: not the editor's colours" % (name, body, accent))
        # Every macro control of the product's definition is documented: a
        # heading of its own or named in a control's paragraph, with its
        # help text, in the definition, as the page shows it.
        settings = open(os.path.join(sys.argv[1], "src", "product", "documents", "CustomPluginSettings.xml"),
                        encoding="utf-8").read()
        macros = re.findall(r'<MultiParameter\d+ Name="([^"]+)"([^>]*)>', settings)
        if len(macros) < 12:
            raise SystemExit("the definition lists %d macro controls" % len(macros))
        named = set(headings) | set(re.findall(r'<span class="name">([^<]+)</span>', text))
        undocumented = [name for name, _ in macros if name not in named]
        if undocumented:
            raise SystemExit("not in the manual: " + ", ".join(undocumented))
        helpless = [name for name, attributes in macros if ' Info="' not in attributes]
        if helpless:
            raise SystemExit("no help text in the definition: " + ", ".join(helpless))
        # Slips of wording the help texts once had.
        for slip in ("time in synced", "the select the", "setups the", "modifies the value", "Enables/Disables",
                     "Usable only for certain values"):
            if slip in text:
                raise SystemExit("the page reads %r" % slip)
        print(done.stdout.strip())


if __name__ == "__main__":
    main()
