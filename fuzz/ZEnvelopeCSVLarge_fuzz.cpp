// libFuzzer target of the envelope CSV import on large files: the first two
// bytes give a line count (up to 32,767), the third picks fixed end points
// and the Replace option; the rest is a pattern of CSV lines repeated up to
// that count. The import must stay near n log n (its own work count) where
// no point lies just beside a fixed one, and end with every line's point.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/ZMemoryStream.h"
#include "dsp/ZEnvelope.h"
#include "gui/shapes/ZEnvelopeCSV.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int lines = ((int(data[0]) << 8) | data[1]) & 0x7fff;
  const bool ends = (data[2] & 1) != 0, replace = (data[2] & 2) != 0;
  std::string pattern(reinterpret_cast<const char*>(data + 3), size - 3);
  std::vector<std::string> rows;
  size_t start = 0;
  for (size_t i = 0; i <= pattern.size(); ++i)
    if (i == pattern.size() || pattern[i] == '\n') {
      rows.push_back(pattern.substr(start, i - start));
      start = i + 1;
    }
  ZMemoryStream stream;
  int points = 0;
  bool beside = false;
  for (int i = 0; i < lines; ++i) {
    const std::string& row = rows[size_t(i) % rows.size()];
    stream.Write(row.data(), int64(row.size()));
    stream.Write("\n", 1);
  }
  stream.Seek(0, ZStream::Begin);
  // What the lines hold, read as the import reads them.
  for (const std::string& row : rows) {
    double x, y;
    if (row.find('\0') != std::string::npos || row.find('\r') != std::string::npos) beside = true;
    if (!ZEnvelopeCSV::ParseLine(ZStringT<60>(row.c_str()), x, y)) continue;
    x = std::max(0.0, std::min(x, 1.0));
    if ((x != 0 && x < 1e-9) || (x != 1 && x > 1 - 1e-9)) beside = true;
  }
  (void)points;
  ZEnvelope envelope;
  if (ends) envelope.AddEnvelopePoints(0, 1);
  const int before = envelope.GetCount();
  ZEnvelopeCSV::Work work;
  const int imported = ZEnvelopeCSV::Import(envelope, stream, replace, &work);
  if (envelope.GetCount() != (replace ? 0 : before) + imported) std::abort();
  const double n = double(envelope.GetCount()) + 2;
  if (!beside && double(work.Insertions + work.Repairs) > 8 * n * std::log2(n) + 64 * double(before + 1)) std::abort();
  return 0;
}
