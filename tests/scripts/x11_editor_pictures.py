#!/usr/bin/env python3
"""The product's editor in a real X11 window against its off-screen picture.

vandrell-host opens the editor twice per case: off-screen, and with --x11 in
a top-level window of the display as Linux hosts do (input sent through the
server, the picture read back from it). Both take the software road (the
user's GPU.xml switches the OpenGL one off), so every channel of every pixel
must agree within 2, and in the window every change the input makes reaches
the host between a begin and an end of its edit (VST 2 automation, VST 3
performEdit). The editor's menu, opened by a right click, and the limiter's
pop-up, opened by a left click, are compared the same way: each window
against its off-screen panel. Then the OpenGL cases with the setting on: the
window's frame through EGL on the X display against the off-screen OpenGL
frame, within 2 as well, where the display offers OpenGL through EGL (the
module says so when it does not; the cases are left out then). Exits 77
(skipped) without a display. Where Xvfb is installed the windows open on a
private server of the script's own (the same screen as scripts/test's), so
the runs of both formats and the editor tests send input side by side, each
through its own server's pointer.

usage: x11_editor_pictures.py HOST MODULE FORMAT OUTDIR
"""
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import time


from png_lines import png_lines

# Name, scale, input (editor pixels at the default size).
CASES = [
    ("plain", 1, []),
    ("plain-scale2", 2, []),
    ("next-pushed", 1, ["--press", "366,64"]),
    ("pad-dragged", 1, ["--drag", "297,310:357,260"]),
    ("units-wheel", 1, ["--wheel", "486,63,1"]),
    ("menu", 1, ["--wheel", "171,63,-1"]),
    ("preset", 1, ["--click", "366,64"]),
    # The picture is the menu window a right click opens.
    ("context-menu", 1, ["--menu", "150,120"]),
    # The pop-up a left click on the limiter's field opens.
    ("limit-popup", 1, ["--popup", "171,63"]),
    # The parameter's menu a right click on that field opens: one menu.
    ("limit-menu", 1, ["--menu", "171,63"]),
]
# Drawn through OpenGL in both peers.
OPENGL_CASES = [
    ("opengl-plain", 1, []),
    ("opengl-pad-dragged", 1, ["--drag", "297,310:357,260"]),
]
NO_OPENGL = "no OpenGL on the X window"


def read_png(path):
    """Width, height and RGB rows of an 8-bit RGB or RGBA PNG (as the host
    writes them: not interlaced)."""
    try:
        width, height, channels, lines = png_lines(path)
    except ValueError as e:
        sys.exit(str(e))
    if channels == 3:
        return width, height, [bytes(line) for line in lines]
    rows = []
    for line in lines:
        rgb = bytearray(width * 3)
        for i in range(3):
            rgb[i::3] = line[i::channels]
        rows.append(bytes(rgb))
    return width, height, rows


@contextlib.contextmanager
def private_display():
    """A display of a new Xvfb server for the block (its own number, which
    the server picks), or the inherited one where Xvfb is not installed."""
    if not shutil.which("Xvfb"):
        yield os.environ["DISPLAY"]
        return
    with tempfile.TemporaryFile() as number:
        server = subprocess.Popen(["Xvfb", "-displayfd", str(number.fileno()), "-screen", "0", "2560x1600x24",
                                   "-nolisten", "tcp", "-noreset"], pass_fds=(number.fileno(),),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            for _ in range(100):
                number.seek(0)
                said = number.read()
                if said.endswith(b"\n") or server.poll() is not None:
                    break
                time.sleep(0.1)
            if not said.endswith(b"\n"):
                sys.exit("Xvfb did not start")
            yield ":" + said.decode().strip()
        finally:
            server.terminate()
            server.wait()


def run(host, module, fmt, scale, home, args, x11, display):
    env = dict(os.environ, HOME=home, DISPLAY=display)
    env.pop("XDG_DATA_HOME", None)
    command = [host, "--format", fmt, "--module", module, "--scale", str(scale), "editor"] + args
    if x11:
        command.append("--x11")
    done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=300)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({done.returncode}):\n{done.stdout}{done.stderr}")
    if "X error" in done.stderr:
        sys.exit(f"the module met X errors:\n{done.stderr}")
    return [line for line in done.stdout.splitlines() if line.startswith("host edits: ")], done.stderr


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    host, module, fmt, out = sys.argv[1:]
    if not os.environ.get("DISPLAY"):
        print("skipped: no DISPLAY")
        return 77
    home = os.path.join(out, "home")
    opengl_home = os.path.join(out, "home-opengl")
    shutil.rmtree(out, ignore_errors=True)
    for h, enable in ((home, 0), (opengl_home, 1)):
        os.makedirs(os.path.join(h, ".local", "share", "Pellwick"))
        os.makedirs(os.path.join(h, "Documents", "Pellwick", "Vandrell"))
        with open(os.path.join(h, ".local", "share", "Pellwick", "GPU.xml"), "w") as f:
            f.write(f'<GPU Enable="{enable}"/>')
        with open(os.path.join(h, "Documents", "Pellwick", "Vandrell", "Warm Room.preset"), "w") as f:
            f.write("<preset/>")
    failures = []
    groups = [([c for c in CASES if c[1] == scale], home) for scale in sorted({c[1] for c in CASES})]
    groups.append((OPENGL_CASES, opengl_home))
    with private_display() as display:
        for cases, group_home in groups:
            scale = cases[0][1]
            compared = True
            for x11 in (False, True):
                args = []
                for name, _, gesture in cases:
                    args += [os.path.join(out, f"{name}-{'x11' if x11 else 'offscreen'}.png")] + gesture
                reports, said = run(host, module, fmt, scale, group_home, args, x11, display)
                if x11 and group_home == opengl_home and NO_OPENGL in said:
                    print("OpenGL cases left out: " + said.strip())
                    compared = False
                    break
                if x11:
                    # A drag's and a wheel turn's changes reached the host
                    # between a begin and an end (a preset load is no gesture:
                    # its changes come alone).
                    if len(reports) != len(cases):
                        failures.append(f"{len(reports)} edit reports for {len(cases)} pictures")
                    for (name, _, gesture), report in zip(cases, reports):
                        words = report.split()
                        edited, wrong = int(words[2]), int(words[4])
                        print(f"{name}: {report}")
                        if gesture and gesture[0] in ("--drag", "--wheel") and (edited == 0 or wrong):
                            failures.append(f"{name}: {report}")
            for name, _, _ in cases if compared else []:
                wa, ha, a = read_png(os.path.join(out, f"{name}-offscreen.png"))
                wb, hb, b = read_png(os.path.join(out, f"{name}-x11.png"))
                if (wa, ha) != (wb, hb):
                    failures.append(f"{name}: {wb} x {hb} in the X11 window, {wa} x {ha} off-screen")
                    continue
                worst = 0
                for ra, rb in zip(a, b):
                    if ra == rb:
                        continue
                    for x in range(wa):
                        worst = max(worst, max(abs(ra[3 * x + i] - rb[3 * x + i]) for i in range(3)))
                print(f"{name}: {wa} x {ha}, largest difference {worst}")
                if worst > 2:
                    failures.append(f"{name}: differs by {worst}")
    if failures:
        sys.exit("\n".join(failures))
    return 0


if __name__ == "__main__":
    sys.exit(main())
