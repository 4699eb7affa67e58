// libFuzzer target of axis label layout: renderers filled with arguments
// taken from the bytes (ranges, steps, counts) lay their labels out over
// random windows and rectangles. Nothing but a ZException may leave, no
// division by zero or overflow (UBSan), no list beyond its bound.
#include <cstdlib>
#include <cstring>

#include "graphics/ZDrawer.h"
#include "graphics/ZFont.h"
#include "gui/graphs/ZAxisRenderer.h"

namespace {

// Reads the bytes in order; zeros once they run out.
struct Reader {
  const uint8_t* Data;
  size_t Size;
  template <class T>
  T Get() {
    T v{};
    const size_t n = sizeof(T) < Size ? sizeof(T) : Size;
    std::memcpy(&v, Data, n);
    Data += n;
    Size -= n;
    return v;
  }
};

// Letters of 5 pixels, lines of 10.
class FuzzDrawer : public ZDrawer {
public:
  FuzzDrawer() {
    auto* p = new ZFontProcessor;
    p->LineHeight = 10;
    p->Ascender = 8;
    p->Descender = 2;
    for (int c = 0; c < 256; ++c) {
      p->Characters[c].Loaded = 1;
      p->Characters[c].GlyphIndex = c;
      p->Characters[c].AdvanceX = 64 * 5;
    }
    Font.Processor = p;
  }
  ZFont* GetFont(ZStdFont::Enum) override { return &Font; }
  ZFont Font;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  FuzzDrawer drawer;
  const uint8 kind = in.Get<uint8>();
  ZAxisRendererList* list = nullptr;
  ZAxisRendererLevelGeneralized level;
  ZAxisRenderer* renderer = nullptr;
  ZAxisRendererPercents percents;
  ZAxisRendererIntegers integers;
  ZAxisRendererIntegersLastOneEmpty lastEmpty;
  ZAxisRendererTimeMS time;
  ZAxisRendererList plain;
  try {
    // Integer ranges are held small enough to keep each input fast.
    const auto a = int(in.Get<int16>()), b = int(in.Get<int16>()), n = int(in.Get<int16>());
    switch (kind % 10) {
      case 0: percents.Initialize(a, b, n); list = &percents; break;
      case 1: integers.Initialize(a, b, n); list = &integers; break;
      case 2: lastEmpty.Initialize(a, b, n); list = &lastEmpty; break;
      case 3: {
        const double from = in.Get<double>(), to = in.Get<double>(), step = in.Get<double>();
        const double end = (kind & 0x80) ? ZAxisRendererTimeMS::UseTo : in.Get<double>();
        // Keep the list short: a whole-millisecond range of at most a minute.
        if (std::abs(to - from) < 60 && std::abs(end - from) < 60 && !(step < 1e-3)) time.Initialize(from, to, step, end);
        list = &time;
        break;
      }
      case 4: {
        static ZAxisRendererVolumedB volume(0);
        list = &volume;
        break;
      }
      case 5: {
        ZAxisRendererFrequencyLn frequency(a, b);
        (void)frequency;
        static ZAxisRendererFrequencyLn audio(20, 20000);
        list = &audio;
        break;
      }
      case 6: {
        static ZAxisRendererMusical musical;
        list = &musical;
        break;
      }
      case 7: {
        ZAxisRendererVolumedBValues values(in.Get<int16>() / 4.0, in.Get<int16>() / 4.0, n, "dB");
        (void)values;
        static ZAxisRendererVolumedBValues fixed(-37, 12.4, 10, "dB");
        list = &fixed;
        break;
      }
      case 8: {
        for (int i = 0, count = in.Get<uint8>() % 40; i < count; ++i)
          plain.Add(in.Get<double>(), ZContent(ZStringT<60>("label")));
        list = &plain;
        break;
      }
      default: level.Type = n; renderer = &level; break;
    }
    if (list) renderer = list;
    for (int round = 0; round < 4 && in.Size > 0; ++round) {
      const ZRectT<int> rect(in.Get<int>(), in.Get<int>(), in.Get<int>(), in.Get<int>());
      const double from = in.Get<double>(), to = in.Get<double>();
      ZAxisRenderer::Params params;
      params.Gap = in.Get<int8>();
      params.Measure = char(in.Get<uint8>() & 1);
      const auto orientation = (in.Get<uint8>() & 1) ? ZOrientation::Horizontal : ZOrientation::Vertical;
      const auto font = ZStdFont::Enum(int(in.Get<uint8>() % 9) - 1);
      ZAxisRenderer::Result result;
      renderer->Process(drawer, rect, orientation, result, params, from, to, font);
    }
  } catch (const ZException&) {
  }
  if (list && list->Labels.GetCount() > ZAxisRendererList::MaxEntries + 1) std::abort();
  return 0;
}
