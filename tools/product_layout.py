"""The product editor's control rectangles, read from its definition: shared
by the artwork generator, which places the labels by them, and the check
that holds the artwork to them. Plain Python, no imaging library."""
import xml.etree.ElementTree as ET


def control_rects(definition, images):
    """(target, type, rect) of every "control" element in document order,
    rect (left, top, right, bottom) in definition pixels. images maps an
    image name to (width, height, frames); an element without "size" takes
    its image's width and its frame height ("count", then "height", then the
    image's own frames)."""
    out = []
    for e in ET.parse(definition).getroot().iter("control"):
        x, y = (int(v) for v in e.get("pos").split(","))
        if e.get("size"):
            w, h = (int(v) for v in e.get("size").split(","))
        else:
            name = e.get("image") or e.get("imagehighlight")
            if name not in images:
                raise ValueError("control %s: image %r is unknown" % (e.get("target"), name))
            w, full, frames = images[name]
            h = full // max(1, int(e.get("count"))) if e.get("count") else full // frames
            if e.get("height"):
                h = int(e.get("height"))
        out.append((e.get("target"), e.get("type", ""), (x, y, x + w, y + h)))
    return out
