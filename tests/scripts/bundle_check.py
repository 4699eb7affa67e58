#!/usr/bin/env python3
"""The product's bundle is self-contained: it holds one binary (the module,
every library of ours inside it, no library path), a copy of Vandrell.vst3
in a temporary folder loads in a process that has none of the build tree's
libraries (a plain Python, as a foreign host), and the entry points of all
four formats are there. The offline host then runs the copy in all four
formats. Arguments: source folder, build folder."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

ENTRIES = ["GetPluginFactory", "ModuleEntry", "ModuleExit", "bundleEntry", "bundleExit", "VSTPluginMain", "AAXRegisterPlugIn",
           "ZAAXProcessCallback", "ZAudioPluginAUAdapterEntry", "ZAudioPluginAUAdapterFactory", "ZSystemEntry"]

LOADER = r"""
import ctypes, os, sys
module, folder = sys.argv[1], sys.argv[2]
lib = ctypes.CDLL(module, mode=os.RTLD_NOW | os.RTLD_LOCAL)
for name in sys.argv[3:]:
    getattr(lib, name)
entry = lib.ModuleEntry
entry.restype = ctypes.c_bool
entry.argtypes = [ctypes.c_void_p]
if not entry(None):
    print("ModuleEntry failed"); sys.stdout.flush(); os._exit(1)
factory = lib.GetPluginFactory
factory.restype = ctypes.c_void_p
object = factory()
if not object:
    print("no factory"); sys.stdout.flush(); os._exit(1)
# Called as a C host calls it: slot 3 getFactoryInfo, 4 countClasses, 2 release.
table = ctypes.cast(ctypes.c_void_p.from_address(object).value, ctypes.POINTER(ctypes.c_void_p))
info = ctypes.create_string_buffer(452)
get_info = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p, ctypes.c_void_p)(table[3])
count = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p)(table[4])
release = ctypes.CFUNCTYPE(ctypes.c_uint32, ctypes.c_void_p)(table[2])
if get_info(object, info) != 0 or not info.raw[:64].rstrip(b"\0") or count(object) != 1:
    print("the factory does not answer through its published slots"); sys.stdout.flush(); os._exit(1)
print("factory vendor:", info.raw[:64].split(b"\0")[0].decode())
release(object)
sys.stdout.flush()
os._exit(0)
"""


def main():
    build = sys.argv[2]
    bundle = os.path.join(build, "vst3", "Vandrell.vst3")
    if not os.path.isdir(bundle):
        raise SystemExit("the Vandrell module is not built")
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, "Vandrell.vst3")
        shutil.copytree(bundle, copy)
        module = os.path.join(copy, "Contents", "x86_64-linux", "Vandrell.so")
        files = [os.path.relpath(os.path.join(d, f), copy) for d, _, names in os.walk(copy) for f in names]
        binaries = [f for f in files if open(os.path.join(copy, f), "rb").read(4) == b"\x7fELF"]
        if binaries != [os.path.join("Contents", "x86_64-linux", "Vandrell.so")]:
            raise SystemExit("the bundle holds the binaries %r, not the module alone" % binaries)
        dynamic = subprocess.run(["readelf", "-d", module], capture_output=True, text=True).stdout
        paths = re.findall(r"\((?:RUNPATH|RPATH)\)\s+Library r(?:un)?path: \[(.*)\]", dynamic)
        if paths:
            raise SystemExit("the module names a library path: %r" % paths)
        env = dict(os.environ)
        env.pop("LD_LIBRARY_PATH", None)
        # A sanitizer build needs its runtime first in the process: g++'s
        # modules name it, clang's take it from the host (its shared form).
        ldd = subprocess.run(["ldd", module], capture_output=True, text=True).stdout
        preload = [p for _, p in re.findall(r"(\S*lib(?:asan|ubsan)\.so\S*) => (\S+)", ldd)]
        undefined = subprocess.run(["nm", "-D", "--undefined-only", module], capture_output=True,
                                   text=True).stdout
        if not preload and re.search(r"\b__asan_init\b", undefined):
            runtime = subprocess.run(["clang", "-print-file-name=libclang_rt.asan-x86_64.so"],
                                     capture_output=True, text=True).stdout.strip()
            preload = [runtime]
        if preload:
            env["LD_PRELOAD"] = " ".join(preload)
            env["ASAN_OPTIONS"] = "detect_leaks=0:verify_asan_link_order=0"
        run = subprocess.run([sys.executable, "-c", LOADER, module, os.path.realpath(folder)] + ENTRIES,
                             capture_output=True, text=True, env=env, cwd=folder)
        sys.stdout.write(run.stdout)
        if run.returncode != 0:
            raise SystemExit("the copied bundle did not load on its own:\n" + run.stdout + run.stderr[-3000:])
        host = os.path.abspath(os.path.join(build, "tools", "vandrell-host"))
        if not os.path.exists(host):
            return
        hosted = dict(os.environ)
        hosted.pop("LD_LIBRARY_PATH", None)
        hosted.pop("LD_PRELOAD", None)
        for fmt in ("vst3", "vst2", "aax", "au"):
            run = subprocess.run([host, "--format", fmt, "--module", copy, "run", "--point", "0:100:0.25"],
                                 capture_output=True, text=True, env=hosted, cwd=folder)
            print("%s: %s" % (fmt, run.stdout.strip().splitlines()[-1] if run.stdout.strip() else "no output"))
            if run.returncode != 0 or " 0 differences" not in run.stdout:
                raise SystemExit("the host could not run the copied bundle as %s:\n%s%s" %
                                 (fmt, run.stdout[-2000:], run.stderr[-3000:]))

if __name__ == "__main__":
    main()
