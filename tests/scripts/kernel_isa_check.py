#!/usr/bin/env python3
"""Inspects the compiled kernel objects.

- Portable objects use nothing beyond SSE3: no VEX/EVEX, no ymm/zmm, no
  SSSE3, SSE4, POPCNT or BMI instructions.
- AVX2 and AVX-512 objects use no zmm or mask registers; every member uses
  ymm registers unless it is listed as scalar, and FMA where listed.
- Each AVX-512 object is its AVX2 object again, instruction for instruction.
- The vector members that compute powers, exponentials, sines or cosines in
  their lanes call no function outside their object except from their
  one-sample tails (local functions named *Tail); the sanitizers' own calls
  are not counted.
- No build object defines a weak symbol: the linker could otherwise keep an
  AVX2-compiled copy of an inline function for the portable build.

Usage: kernel_isa_check.py <source root> <build root>
"""
import os
import re
import subprocess
import sys

# Members that are scalar in every build, or call the same functions in all
# of them: no ymm requirement.
SCALAR_KERNELS = {
    "ZArray_ZCypher",  # a running key byte: sequential by nature
    "ZArray_IsAboveThresholdAbs_Float",  # a plain loop that stops at the first hit
    "ZArray_MovingAverage_Float",  # running sums, the same in every build
    "ZEnvelope_ItemLinear_GetByIndices_Float",  # one call of the multiply-then-add kernel
    "ZEnvelope_ItemLinear_GetByIndices_Double",
    # Filter coefficient builders (scalar fused arithmetic) and the cascade
    # drivers, whose work is done by the build's biquad and fourth-order members.
    "ZFilterOrder4Initialize", "ZFilterUpdateArrays", "ZFilterOrder4UpdateArrays",
    "ZFilterMultiProcessSamples", "ZFilterMultiProcessSamples_Pointers",
    "ZGetSaturationProcessSamplesFn",  # hands out the build's kernels
    # Four samples in 128-bit lanes in every build, each tap a single load,
    # unfused: the bits of the delay line's single steps.
    "ZArray_DelayCubicFeedback_Float",
}

# Kernels whose formula has the form a*b + c: their AVX2 members must fuse.
FMA_KERNELS = {
    "ZArrayExpC", "ZArrayStretch_CubicFast", "ZArray_CombineByArraysI_Float",
    "ZArray_CombineI_Float", "ZArray_CombineIncreasing_Float", "ZArray_Combine_Float",
    "ZArray_CopyIncreasing_Double", "ZArray_CopyIncreasing_Float", "ZArray_DryWet_Float",
    "ZArray_MultiplyAddIncreasing_Float", "ZArray_MultiplyAdd_Float",
    "ZArray_MultiplyArraysComplexConjugate_Float", "ZArray_MultiplyArraysMulAdd_Float",
    "ZArray_MultiplyIncreasing_Float", "ZArray_MultiplyThenAdd_Double",
    "ZArray_MultiplyThenAdd_Float", "ZArray_Normalize_Double", "ZArray_PanoramaIncreasing_Float",
    "ZArray_PanoramaLawIncreasing_Float", "ZArray_PanoramaLaw_Float",
    "ZArray_PanoramaWidening_Float", "ZArray_Panorama_Float", "ZArray_SlopeFFT",
    "ZArray_StereoControlInterpolated_Float", "ZArray_StereoControl_Float",
    "ZArray_SumSquaresAndMultiply_Float", "ZArray_SumSquares_Float",
    "ZEnvelope_ItemLinear_GetIncreasing_Double", "ZEnvelope_ItemLinear_GetIncreasing_Float",
    "ZEnvelope_ItemPulses_GetIncreasing_Double", "ZEnvelope_ItemPulses_GetIncreasing_Float",
    "ZEnvelope_ItemSaw_GetByIndices_Double", "ZEnvelope_ItemSaw_GetByIndices_Float",
    "ZEnvelope_ItemSaw_GetIncreasing_Double", "ZEnvelope_ItemSaw_GetIncreasing_Float",
    "ZEnvelope_ItemSines_GetByIndices_Double", "ZEnvelope_ItemSines_GetByIndices_Float",
    "ZEnvelope_ItemSines_GetIncreasing_Double", "ZEnvelope_ItemSines_GetIncreasing_Float",
    "ZEnvelope_ItemStairs_GetByIndices_Double", "ZEnvelope_ItemStairs_GetByIndices_Float",
    "ZEnvelope_ItemStairs_GetIncreasing_Double", "ZEnvelope_ItemStairs_GetIncreasing_Float",
    "ZEnvelope_ItemTriangles_GetByIndices_Double", "ZEnvelope_ItemTriangles_GetByIndices_Float",
    "ZEnvelope_ItemTriangles_GetIncreasing_Double", "ZEnvelope_ItemTriangles_GetIncreasing_Float",
    "ZInterpolation_BezierQuadratic_GetByIndices_Double",
    "ZInterpolation_BezierQuadratic_GetByIndices_Float",
    "ZInterpolation_BezierQuadratic_GetIncreasing_Double",
    "ZInterpolation_BezierQuadratic_GetIncreasing_Float",
    "ZInterpolation_Cubic_GetByIndices_Double", "ZInterpolation_Cubic_GetByIndices_Float",
    "ZInterpolation_Cubic_GetIncreasing_Double", "ZInterpolation_Cubic_GetIncreasing_Float",
    "ZInterpolation_DoubleExponential_GetByIndices_Double",
    "ZInterpolation_DoubleExponential_GetByIndices_Float",
    "ZInterpolation_DoubleFourthOrder_GetByIndices_Double",
    "ZInterpolation_DoubleFourthOrder_GetByIndices_Float",
    "ZInterpolation_Exponential_GetByIndices_Double",
    "ZInterpolation_Exponential_GetByIndices_Float",
    "ZInterpolation_Exponential_GetIncreasing_Double",
    "ZInterpolation_Exponential_GetIncreasing_Float",
    "ZInterpolation_FourthOrder_GetByIndices_Double",
    "ZInterpolation_FourthOrder_GetByIndices_Float",
    "ZInterpolation_FourthOrder_GetIncreasing_Double",
    "ZInterpolation_FourthOrder_GetIncreasing_Float",
    "ZInterpolation_Quadratic_GetByIndices_Double", "ZInterpolation_Quadratic_GetByIndices_Float",
    "ZInterpolation_Quadratic_GetIncreasing_Double", "ZInterpolation_Quadratic_GetIncreasing_Float",
    "ZModulationOp_Max_Float", "ZModulationOp_Min_Float", "ZModulationOp_Var_Add_Float",
    "ZModulationOp_Var_Max_Float", "ZModulationOp_Var_Min_Float", "ZModulationOp_Var_Mul_Float",
    "ZModulationOp_Var_Sub_Float",
    "ZFilterProcessSamplesBlock4", "ZFilterProcessSamplesFloat", "ZFilterOrder1ProcessSamples",
    "ZFilterOrder4ProcessSamplesBlock4", "ZFilterOrder4Initialize", "ZFilterUpdateArrays",
    "ZFilterOrder4UpdateArrays",
    # Oscillator reads and transformations: every one ends in or starts with a
    # read whose lanes fuse the interpolation.
    "ZOsc_GetFrom01ByIndices", "ZOsc_GetFrom01CubicByIndices", "ZOsc_GetFrom01", "ZOsc_GetFrom01Cubic",
    "ZOscTransform_PWM", "ZOscTransform_PWMSmooth", "ZOscTransform_PWMPadded", "ZOscTransform_Sync",
    "ZOscTransform_SyncWindow", "ZOscTransform_SyncWindowFull", "ZOscTransform_SyncAM", "ZOscTransform_ASync",
    "ZOscTransform_ASyncWindow", "ZOscTransform_ASyncWindowFull", "ZOscTransform_Bend", "ZOscTransform_Phase",
    "ZOscTransform_MirrorDouble", "ZOscTransform_MirrorPWM", "ZOscTransform_MirrorSmooth",
    "ZOscTransform_Reverse", "ZOscTransform_ReverseBlend", "ZOscTransform_Invert",
    "ZOscTransform_InvertVertical", "ZOscTransform_Maximize", "ZOscTransform_ZeroUnder", "ZOscTransform_Power",
    "ZOscTransform_Quantize", "ZOscTransform_SelfAM", "ZOscTransform_ReversedAM", "ZOscTransform_Recurse1",
    "ZOscTransform_Recurse2", "ZOscTransform_RecurseSynced1", "ZOscTransform_RecurseSynced2",
}

# Kernels whose vector lanes compute their mathematics inline: only their
# one-sample tails may call the library.
LANE_MATH_KERNELS = {
    "ZOscTransform_PWMSmooth", "ZOscTransform_Bend", "ZOscTransform_MirrorSmooth", "ZOscTransform_Power",
    "ZOscTransform_SyncWindow", "ZOscTransform_SyncWindowFull", "ZOscTransform_ASyncWindow",
    "ZOscTransform_ASyncWindowFull", "ZOscTransform_SyncAM",
}
SANITIZER_CALL = re.compile(r"^__(asan|ubsan|tsan|sanitizer)_")

SSSE3_UP = re.compile(
    r"^(pshufb|palignr|phadd|phsub|pabs|psign|pmulhrsw|pmaddubsw|"  # SSSE3
    r"blendp|blendvp|pblend|roundp|rounds|dpp|pmulld|pmuldq|ptest|pextr[bdq]|pinsr[bdq]|extractps|insertps|"
    r"pmins[bd]|pminu[wd]|pmaxs[bd]|pmaxu[wd]|pmovsx|pmovzx|packusdw|pcmpeqq|movntdqa|mpsadbw|phminposuw|"  # SSE4.1
    r"pcmpgtq|crc32|pcmpestr|pcmpistr)"  # SSE4.2
)
# Whole mnemonics of POPCNT, LZCNT and BMI (prefix matching would catch andnps).
BEYOND_SSE3_EXACT = {"popcnt", "lzcnt", "tzcnt", "andn", "bextr", "blsi", "blsmsk", "blsr", "bzhi",
                     "pdep", "pext", "rorx", "sarx", "shlx", "shrx"}
FMA_RE = re.compile(r"^vf(n)?m(add|sub)")


def disassemble(path, demangle=False, relocations=False):
    """Functions of an object as instruction lines; with relocations, the
    relocation records (R_X86_64_...) appear as lines of their own."""
    options = ["-d", "--no-show-raw-insn"] + (["-C"] if demangle else []) + (["-r"] if relocations else [])
    out = subprocess.run(["objdump"] + options + [path], check=True, capture_output=True, text=True).stdout
    funcs = {}
    current = None
    for line in out.splitlines():
        m = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
        if m:
            current = m.group(1)
            funcs[current] = []
            continue
        m = re.match(r"^\s+[0-9a-f]+:\s+(.*)$", line)
        if m and current is not None:
            funcs[current].append(m.group(1).strip())
    return funcs


def base_name(symbol):
    """The plain name of a free function from its mangled symbol."""
    m = re.match(r"^_Z(\d+)", symbol)
    if not m:
        return symbol
    start = m.end()
    return symbol[start:start + int(m.group(1))]


def reachable(funcs, start):
    """The function and the local functions it calls, transitively."""
    seen, todo, insns = set(), [start], []
    while todo:
        f = todo.pop()
        if f in seen or f not in funcs:
            continue
        seen.add(f)
        for ins in funcs[f]:
            insns.append(ins)
            # Demangled template names hold '>' themselves: the target runs
            # to the last '>', less any offset.
            m = re.match(r"^(call|jmp)\s+[0-9a-f]+ <(.*?)(\+0x[0-9a-f]+)?>$", ins)
            if m and m.group(2) in funcs:
                todo.append(m.group(2))
    return insns


def lane_math_errors(path):
    """Calls out of the object from the vector code of LANE_MATH_KERNELS."""
    funcs = disassemble(path, relocations=True)
    errors = []
    for fn in funcs:
        m = re.match(r"^(.*)_(AVX2|AVX512)$", base_name(fn))
        if not m or m.group(1) not in LANE_MATH_KERNELS:
            continue
        seen, todo, tails = set(), [fn], 0
        while todo:
            f = todo.pop()
            if f in seen or f not in funcs:
                continue
            seen.add(f)
            if "Tail" in f and f != fn:
                tails += 1
                continue
            for line in funcs[f]:
                c = re.match(r"^(call|jmp)\s+[0-9a-f]+ <(.*?)(\+0x[0-9a-f]+)?>$", line)
                if c and c.group(2) in funcs and c.group(2) != f:
                    todo.append(c.group(2))
                r = re.match(r"^R_X86_64_(PLT32|PC32)\s+(\S+?)(-0x[0-9a-f]+)?$", line)
                if r and r.group(1) == "PLT32":
                    target = r.group(2)
                    if target in funcs:
                        todo.append(target)
                    elif not SANITIZER_CALL.match(target):
                        errors.append(f"{base_name(fn)}: calls {target} outside its one-sample tail")
        if tails == 0:
            errors.append(f"{base_name(fn)}: no one-sample tail found")
    return errors


def weak_symbols(path):
    out = subprocess.run(["nm", path], check=True, capture_output=True, text=True).stdout
    # DW.ref.* are unwinding data references, not code.
    return [l.split()[-1] for l in out.splitlines()
            if re.match(r"^[0-9a-f]+ [WVu] ", l) and not l.split()[-1].startswith("DW.ref.")]


def normalised(funcs):
    text = []
    for name in sorted(funcs):
        text.append(name.replace("_AVX512", "_AVX2"))
        for ins in funcs[name]:
            text.append(re.sub(r"<[^>]*>", "", ins).replace("_AVX512", "_AVX2"))
    return text


def main():
    build = sys.argv[2]
    objdir = os.path.join(build, "src", "CMakeFiles")
    errors = []

    def objects(target):
        d = os.path.join(objdir, target + ".dir", "dsp", "kernels")
        if not os.path.isdir(d):
            return []
        return sorted(os.path.join(d, f) for f in os.listdir(d) if f.endswith(".o"))

    default_objs = objects("zkernels_default")
    avx2_objs = objects("zkernels_avx2")
    avx512_objs = objects("zkernels_avx512")
    if not default_objs or not avx2_objs or not avx512_objs:
        print("kernel objects not found under", objdir)
        return 1

    for obj in default_objs:
        for fn, insns in disassemble(obj).items():
            for ins in insns:
                mnemonic = ins.split()[0]
                if ("%ymm" in ins or "%zmm" in ins or mnemonic.startswith("v") or SSSE3_UP.match(mnemonic)
                        or mnemonic in BEYOND_SSE3_EXACT):
                    errors.append(f"{os.path.basename(obj)}: {fn}: beyond SSE3: {ins}")
                    break
        for w in weak_symbols(obj):
            errors.append(f"{os.path.basename(obj)}: weak symbol {w}")

    members = {}
    for obj in avx2_objs + avx512_objs:
        funcs = disassemble(obj)
        for fn, insns in funcs.items():
            for ins in insns:
                if "%zmm" in ins or re.search(r"%k[0-7]\b", ins) or "{%k" in ins:
                    errors.append(f"{os.path.basename(obj)}: {fn}: 512-bit or mask register: {ins}")
                    break
        for w in weak_symbols(obj):
            errors.append(f"{os.path.basename(obj)}: weak symbol {w}")
        for fn in funcs:
            name = base_name(fn)
            m = re.match(r"^(.*)_(AVX2|AVX512)$", name)
            if not m:
                continue
            kernel = m.group(1)
            insns = reachable(funcs, fn)
            uses_ymm = any("%ymm" in i for i in insns)
            uses_fma = any(FMA_RE.match(i.split()[0]) for i in insns)
            members[name] = (uses_ymm, uses_fma)
            if kernel not in SCALAR_KERNELS and not uses_ymm:
                errors.append(f"{name}: no ymm register in the vector build")
            if kernel in FMA_KERNELS and not uses_fma:
                errors.append(f"{name}: no fused multiply-add")

    # The saturation kernels are template instances with internal linkage:
    # each build holds 28 block kernels (vector, fused) and 7 antialiased
    # kernels (scalar, fused in the vector builds).
    for obj in default_objs + avx2_objs + avx512_objs:
        if not os.path.basename(obj).startswith("ZSaturationProcess_"):
            continue
        funcs = disassemble(obj, True)
        blocks = [f for f in funcs if re.search(r"ZSaturationProcessSamplesT_\w+<", f)]
        antialiased = [f for f in funcs if re.search(r"ZSaturationProcessSamplesAAT_\w+<", f)]
        if len(blocks) != 28 or len(antialiased) != 7:
            errors.append(f"{os.path.basename(obj)}: {len(blocks)} block and {len(antialiased)} antialiased "
                          "saturation kernels, not 28 and 7")
        if obj in default_objs:
            continue
        for f in blocks + antialiased:
            insns = reachable(funcs, f)
            if f in blocks and not any("%ymm" in i for i in insns):
                errors.append(f"{f}: no ymm register in the vector build")
            if not any(FMA_RE.match(i.split()[0]) for i in insns):
                errors.append(f"{f}: no fused multiply-add")

    for obj in avx2_objs + avx512_objs:
        errors.extend(f"{os.path.basename(obj)}: {e}" for e in lane_math_errors(obj))

    by_name = {os.path.basename(o): o for o in avx512_objs}
    for obj in avx2_objs:
        twin = by_name.get(os.path.basename(obj))
        if twin is None:
            errors.append(f"{os.path.basename(obj)}: no AVX-512 twin")
            continue
        if normalised(disassemble(obj, True)) != normalised(disassemble(twin, True)):
            errors.append(f"{os.path.basename(obj)}: AVX-512 object differs from the AVX2 object")

    for e in errors:
        print("FAIL", e)
    print(f"checked {len(default_objs)} portable and {len(avx2_objs)} vector objects, {len(members)} vector members")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
