"""32-bit float WAV files as the checks and the Ardour pass read and write
them: a list of channels, each a sequence of floats."""
import struct


def write_float_wav(path, channels, rate=44100):
    frames = len(channels[0])
    interleaved = [c[i] for i in range(frames) for c in channels]
    data = struct.pack("<%df" % len(interleaved), *interleaved)
    fmt = struct.pack("<HHIIHH", 3, len(channels), rate, rate * 4 * len(channels), 4 * len(channels), 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def read_float_wav(path):
    """The channels of a 32-bit float WAV file; stops the check with the
    path named when the file is no such file."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise SystemExit("%s: not a WAV file" % path)
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(blob):
        tag, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        body = blob[pos + 8:pos + 8 + size]
        if tag == b"fmt " and len(body) >= 16:
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif tag == b"data":
            data = body
        pos += 8 + size + (size & 1)
    if fmt is None or data is None or fmt[5] != 32 or fmt[1] < 1:
        raise SystemExit("%s: not 32-bit float audio (%r)" % (path, fmt))
    values = struct.unpack("<%df" % (len(data) // 4), data[:len(data) // 4 * 4])
    n = fmt[1]
    return [values[c::n] for c in range(n)]
