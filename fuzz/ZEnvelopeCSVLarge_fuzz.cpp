// libFuzzer target of the envelope CSV import on large files: the first two
// bytes give a line count (up to 32,767), the third picks fixed end points
// and the Replace option; the rest is a pattern of CSV lines repeated up to
// that count. The import must stay near n log n (its own work count) and
// end with every line's point.
#include <algorithm>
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
  // Every line the import can read: a CR ends one too.
  double lineEnds = 0;
  for (int i = 0; i < lines; ++i) {
    const std::string& row = rows[size_t(i) % rows.size()];
    stream.Write(row.data(), int64(row.size()));
    stream.Write("\n", 1);
    lineEnds += 1 + double(std::count(row.begin(), row.end(), '\r'));
  }
  stream.Seek(0, ZStream::Begin);
  ZEnvelope envelope;
  if (ends) envelope.AddEnvelopePoints(0, 1);
  const int before = envelope.GetCount();
  ZEnvelopeCSV::Work work;
  const int imported = ZEnvelopeCSV::Import(envelope, stream, replace, &work);
  if (envelope.GetCount() != (replace ? 0 : before) + imported) std::abort();
  // Blank lines cost a per-line step too: the bound counts lines.
  const double n = std::max(double(envelope.GetCount()), lineEnds) + 2;
  if (double(work.Insertions + work.Repairs) > 24 * n * std::log2(n) + 131072 + 64 * double(before + 1)) std::abort();
  return 0;
}
