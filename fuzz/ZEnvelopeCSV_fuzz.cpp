// libFuzzer target of the envelope CSV import: a header of six bytes picks
// the envelope's ranges, the Replace option, the change counter and up to
// three existing points (some fixed, locked or fixed in both directions);
// the rest is the CSV text. The import must end exactly
// where sorting and repairing the envelope after every line ends (points,
// order and change counter); without fixed or locked points every point
// must be finite, inside the ranges and in non-decreasing x.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzDocument.h"
#include "dsp/ZEnvelope.h"
#include "gui/shapes/ZEnvelopeCSV.h"

namespace {

// The per-line steps as they read, for small files.
void ReferenceImport(ZEnvelope& envelope, ZStream& stream, bool replace) {
  if (replace) {
    envelope.DeleteAll();
    envelope.BumpChangeCounter();
  }
  ZStringT<60> line;
  while (stream.ReadLine(line)) {
    double x, y;
    if (ZEnvelopeCSV::ParseLine(line, x, y)) {
      if (x > envelope.MaxX) x = envelope.MaxX;
      if (x < envelope.MinX) x = envelope.MinX;
      if (y > envelope.MaxY) y = envelope.MaxY;
      if (y < envelope.MinY) y = envelope.MinY;
      envelope.AddItem(new ZEnvelopeItem(x, y, 0));
    }
    envelope.Sort();
    envelope.RepairFull();
    envelope.BumpChangeCounter();
  }
}

void Prepare(ZEnvelope& envelope, const uint8_t* header, bool special) {
  envelope.MinX = (int(header[0]) - 128) / 16.0;
  envelope.MaxX = envelope.MinX + header[1] / 32.0;
  envelope.MinY = (int(header[2]) - 128) / 16.0;
  envelope.MaxY = envelope.MinY + header[3] / 32.0;
  envelope.ChangeCounter = int32(uint32(header[5]) * 0x1000000u - 3u);
  const int existing = header[4] & 3;
  for (int i = 0; i < existing; ++i) {
    // In order and inside the ranges, as an envelope keeps its points.
    auto* p = new ZEnvelopeItem(envelope.MinX + (envelope.MaxX - envelope.MinX) * i / 3.0, envelope.MinY, 0);
    if (special && i != 2) {
      static const uint8 kinds[4] = {ZEnvelopeItem::FixedX, ZEnvelopeItem::Locked,
                                     ZEnvelopeItem::FixedX | ZEnvelopeItem::FixedY, ZEnvelopeItem::FixedY};
      p->flags |= kinds[(header[4] >> (4 + 2 * (i & 1))) & 3];
    }
    envelope.AddItem(p);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const bool replace = (data[4] & 4) != 0;
  const bool special = (data[4] & 8) != 0;
  ZMemoryStream stream;
  FillFuzzStream(stream, data + 6, size - 6);
  ZEnvelope ours;
  Prepare(ours, data, special);
  ZEnvelopeCSV::Import(ours, stream, replace);

  const bool fixed = special && (data[4] & 3) >= 1 && !replace;
  if (!fixed) {
    for (int i = 0; i < ours.GetCount(); ++i) {
      const ZEnvelopeItem& p = ours.GetItem(i);
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.x < ours.MinX || p.x > ours.MaxX || p.y < ours.MinY ||
          p.y > ours.MaxY)
        std::abort();
      if (i > 0 && p.x < ours.GetItem(i - 1).x) std::abort();
    }
  }
  if (size < 4096) {
    ZEnvelope reference;
    Prepare(reference, data, special);
    stream.Seek(0, ZStream::Begin);
    ReferenceImport(reference, stream, replace);
    if (reference.GetCount() != ours.GetCount() || reference.ChangeCounter != ours.ChangeCounter) std::abort();
    for (int i = 0; i < ours.GetCount(); ++i) {
      const ZEnvelopeItem& a = ours.GetItem(i);
      const ZEnvelopeItem& b = reference.GetItem(i);
      if (std::memcmp(&a.x, &b.x, sizeof a.x) != 0 || std::memcmp(&a.y, &b.y, sizeof a.y) != 0 || a.flags != b.flags)
        std::abort();
    }
  }
  return 0;
}
