#pragma once
// Axis renderers: the labelled ticks a graph editor draws along an axis.
// Each tick has a position on the axis's own 0 ... 1 span, the value it
// stands for and a label (empty for a plain grid line). Ticks are built on
// the user-interface thread (construction, Initialize), under the
// renderer's lock, which the painting side also takes; building allocates.
#include <cmath>
#include <cstdio>

#include "core/ZList.h"
#include "core/ZLock.h"
#include "core/ZString.h"

class ZAxisRenderer {
public:
  virtual ~ZAxisRenderer() = default;
};

class ZAxisRendererList : public ZAxisRenderer {
public:
  struct ListItem {
    double Position = 0;  // 0 ... 1 along the axis
    double Value = 0;
    ZStringT<60> Text;
  };
  using List = ZListT<ListItem, ZItemType::Owned, 0, 0>;

  ~ZAxisRendererList() override {
    Items.Clear(0, 1);
    Lock.Clear();
  }

  void AddItem(double position, double value, const ZStringT<60>& text) {
    auto* item = new ListItem;
    item->Position = position;
    item->Value = value;
    item->Text = text;
    Items.Add(item);
  }

  List Items;
  ZLock Lock;
};

// Ticks at 1 ... 9 times each power of ten between from and to (in Hz) on a
// logarithmic scale; those at 1, 2 and 5 are labelled ("20", "500", "1k",
// "20k").
class ZAxisRendererFrequencyLn : public ZAxisRendererList {
public:
  ZAxisRendererFrequencyLn(int from, int to) { Initialize(from, to); }

  void Initialize(int from, int to) {
    ZLockerT<1> locker(Lock, true, 1);
    Items.Clear(0, 0);
    From = from;
    To = to;
    if (!(from > 0) || !(to > from)) return;
    const double span = std::log(double(to) / from);
    for (double decade = std::pow(10.0, std::floor(std::log10(double(from)))); decade <= to; decade *= 10) {
      for (int m = 1; m <= 9; ++m) {
        const double f = decade * m;
        if (f < from * (1 - 1e-9) || f > to * (1 + 1e-9)) continue;
        const bool labelled = m == 1 || m == 2 || m == 5;
        AddItem(std::log(f / from) / span, f, labelled ? FrequencyText(f) : ZStringT<60>());
      }
    }
  }

  // "20", "500", "1k", "2.5k".
  static ZStringT<60> FrequencyText(double hertz) {
    char text[32];
    if (hertz >= 1000)
      std::snprintf(text, sizeof text, "%gk", hertz / 1000);
    else
      std::snprintf(text, sizeof text, "%g", hertz);
    return ZStringT<60>(static_cast<const char*>(text));
  }

  int From = 0;
  int To = 0;
};

// Decibel ticks between two levels at a rounded step: the smallest of 1,
// 2, 2.5 and 5 times a power of ten that gives at most count intervals;
// labels are the level and the unit ("-20 dB").
class ZAxisRendererVolumedBValues : public ZAxisRendererList {
public:
  ZAxisRendererVolumedBValues(double from, double to, int count, const ZStringT<60>& unit) {
    Initialize(from, to, count, unit);
  }

  void Initialize(double from, double to, int count, const ZStringT<60>& unit) {
    ZLockerT<1> locker(Lock, true, 1);
    Items.Clear(0, 0);
    From = from;
    To = to;
    Count = count;
    Unit = unit;
    const double span = to - from;
    if (!(span > 0) || !std::isfinite(span) || count < 1) return;
    Step = RoundedStep(span / count);
    for (double k = std::ceil(from / Step - 1e-9); k * Step <= to + Step * 1e-9; k += 1) {
      const double value = k * Step == 0 ? 0.0 : k * Step;
      char text[48];
      std::snprintf(text, sizeof text, "%g", value);
      ZStringT<60> label(static_cast<const char*>(text));
      if (!unit.IsEmpty()) label << ZStringT<60>(" ") << unit;
      AddItem((value - from) / span, value, label);
    }
  }

  // The smallest rounded step of at least raw.
  static double RoundedStep(double raw) {
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
      if (m * decade >= raw * (1 - 1e-9)) return m * decade;
    return 10 * decade;
  }

  double From = 0;
  double To = 0;
  int Count = 0;
  double Step = 1;
  ZStringT<60> Unit;
};
