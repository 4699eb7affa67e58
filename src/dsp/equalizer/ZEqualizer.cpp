/*
 * Holds the equalizer's settings and turns them into filters. Edits, loading and Setup refresh the
 * bands' processing copies where needed and raise ReinitializeFlag rather than building filters
 * themselves. BuildSections and ProcessBand then turn the bands into a flat run of sections, while
 * BuildCascades designs the separate high-pass and low-pass. Frequencies of bands and cuts are
 * kept as log10 of Hz, and a band's q is a normalised width that EqualizerQ converts when a filter
 * is designed. Lock guards band changes made from the graph.
 */
#include "dsp/ZEqualizer.h"

#include <algorithm>
#include <cmath>

#include "core/ZKeywordResolver.h"
#include "core/ZLocale.h"
#include "core/ZStringFormatter.h"
#include "dsp/ZDspStoreAttributes.h"
#include "dsp/equalizer/ZEqualizerParameters.h"
#include "gui/ZControl.h"
#include "gui/views/ZMenu.h"
#include "plugin/ZParameter.h"

namespace {
// Q of a normalised width and back (widths 0 .. 1, Q 20 .. 0.05).
double EqualizerQ(double width) { return 20.0 - 19.95 * std::pow(width, 0.25); }
double EqualizerWidth(double q) {
  // c is minus the fourth root of the width, and the even power drops the sign. Q 10 gives c =
  // -0.501 and width 0.063, which EqualizerQ turns back into 10.
  const double c = q * 0.050125313283208024 - 1.0025062656641606;
  return std::clamp(c * c * c * c, 0.0, 1.0);
}
// "Item" and the flag index.
ZStringT<60> EqualizerFlagName(int k) {
  ZStringT<60> number;
  number.InitializeInt(k);
  ZStringT<60> name("Item");
  name << (number);
  return name;
}
// log10 of 20 Hz and of 20000 Hz, the ends of the frequency axis.
constexpr double EqualizerMinLog = 1.3010299956639813;
constexpr double EqualizerMaxLog = 4.301029995663981;
}  // namespace

// --- Slope names ------------------------------------------------------------------------------

const char* const ZHighPassType::Names[Count] = {"Off",   "HP 6",  "HP 12", "HP 24",  "HP 36",  "HP 48",
                                                 "HP 60", "HP 72", "HP 84", "HP 96", "HP 108", "HP 120"};
const char* const ZLowPassType::Names[Count] = {"Off",   "LP 6",  "LP 12", "LP 24",  "LP 36",  "LP 48",
                                                "LP 60", "LP 72", "LP 84", "LP 96", "LP 108", "LP 120"};

int ZHighPassType::ParseString(const ZStringT<60>& text) {
  // The index found in Names is the slope number itself, which BuildCascades uses to pick the
  // stages, so the order of the names matters.
  static ZKeywordResolver<12, 2, int> resolver(Names);
  return resolver.Get(text);
}
int ZLowPassType::ParseString(const ZStringT<60>& text) {
  static ZKeywordResolver<12, 2, int> resolver(Names);
  return resolver.Get(text);
}

// --- Bands ----------------------------------------------------------------------------------------

ZEqualizerBandPoint::ZEqualizerBandPoint() {
  std::fill_n(HarmonicFlags, HarmonicFlagCount, true);
  // The shape graph points back at this band, so a band has to stay at its address;
  // InitEqualizerGraph creates each one on the heap.
  ShapeGraph.Band = this;
  RefreshProcessing();
}

// Leaves position, gain and Enabled alone. InitEqualizerGraph sets those after this call and
// refreshes the processing copies once more at its end.
void ZEqualizerBandPoint::Clear() {
  q = DefaultQ;
  type = ZFilterType::Peak;
  Order = 0;
  HarmonicsDepth = 0.0;
  HarmonicsMaxCount = 16;
  HarmonicsSemitones = 12.0;
  HarmonicsLinear = false;
  std::fill_n(HarmonicFlags, HarmonicFlagCount, true);
  L = R = true;
  Mute = false;
  ShapeGraph.Band = this;
  RefreshProcessing();
}

ZStringT<60> ZEqualizerBandPoint::GetWidthText() const {
  ZStringT<60> text("Q ");
  text << (ZEqualizer::RatioToQText(q));
  return text;
}

ZStringT<60> ZEqualizerBandPoint::GetHeightText() const {
  return ZStringFormatter("Dynamic gain {+0.2} dB").arg(Dynamic.Range).GetString();
}

void ZEqualizerBandPoint::Store(ZXmlStore& store) {
  ZPullPoint::Store(store);
  ZXmlItem& item = store.GetItem();
  const bool saving = store.IsSaving();
  auto key = [](const char* name) { return ZStringAndHashT<24>(ZStringT<60>(name)); };

  if (saving) {
    // Compares in units of Q: 20 - 19.29289 is 0.70711, so a band within 0.00001 of that Q writes
    // nothing. Loading then falls back to DefaultQ, which therefore has to stand for the same
    // width.
    if (std::fabs(19.95 * std::pow(q, 0.25) - 19.292893218813454) > 0.00001)
      item.SetAttribute(key("q"), ZVariant(EqualizerQ(q)));
    if (type != ZFilterType::Peak && type >= 0 && type <= ZFilterType::Notch)
      item.SetAttribute(key("type"), ZVariant(ZFilterType::Names[type]));
    if (Order != 0) item.SetAttribute(key("Order"), ZVariant(int(Order)));
  } else {
    q = DefaultQ;
    // GetAttribute takes no key and reads what the preceding HasAttribute found, so no other
    // lookup may come between the two. A value that is not finite leaves the default in place.
    if (item.HasAttribute(key("q"))) {
      const double v = item.GetAttribute().GetDouble();
      if (std::isfinite(v)) q = EqualizerWidth(v);
    }
    type = ZFilterType::Peak;
    if (item.HasAttribute(key("type"))) {
      const int t = ZFilterType::ParseString(item.GetAttribute().GetString());
      // An unknown type name loads as Peak.
      type = t < 0 ? int32(ZFilterType::Peak) : int32(t);
    }
    // More than 16 extra stages would read past the harmonic flags.
    Order = item.HasAttribute(key("Order")) ? std::clamp(item.GetAttribute().GetInt32(), 0, 16) : 0;
  }
  ZDspStore::Double(store, "Harmonics.Depth", HarmonicsDepth, 0.0);
  if (saving) {
    if (HarmonicsMaxCount != 16) item.SetAttribute(key("Harmonics.MaxCount"), ZVariant(int(HarmonicsMaxCount)));
  } else {
    // Taken as stored; ProcessBand applies the upper limit of 16 when it builds the harmonics.
    HarmonicsMaxCount = item.HasAttribute(key("Harmonics.MaxCount")) ? item.GetAttribute().GetInt32() : 16;
  }
  ZDspStore::Double(store, "Harmonics.Semitones", HarmonicsSemitones, 12.0);
  ZDspStore::Flag(store, "Harmonics.Linear", HarmonicsLinear, false);
  ZDspStore::Flag(store, "L", L, true);
  ZDspStore::Flag(store, "R", R, true);
  ZDspStore::Flag(store, "Mute", Mute, false);

  const ZStringT<60> harmonics("Harmonics");
  if (saving) {
    ZXmlItem& sub = item.GetSubItem(harmonics);
    for (int k = 0; k < HarmonicFlagCount; ++k) {
      // Only flags that are off are written, as "Item0", "Item1" and so on. A band with all
      // harmonics on leaves the sub-item empty, and it is removed again below.
      if (HarmonicFlags[k]) continue;
      const ZStringT<60> name = EqualizerFlagName(k);
      sub.SetAttribute(ZStringAndHashT<24>(name), ZVariant(char(0)));
    }
    if (sub.GetAttributes().IsEmpty() && sub.GetChildren().IsEmpty()) sub.Delete();
  } else if (ZXmlItem* sub = item.GetExistingSubItem(harmonics)) {
    for (int k = 0; k < HarmonicFlagCount; ++k) {
      const ZStringT<60> name = EqualizerFlagName(k);
      bool flag = true;
      ZStringT<60> text;
      bool found = false;
      // A flag may be a child item with a "value" attribute or an attribute of the sub-item
      // itself. The child wins: if it exists without a value, the attribute is not looked at and
      // the flag is on.
      if (ZXmlItem* child = sub->GetExistingSubItem(name)) {
        if (child->HasAttribute(key("value"))) {
          text = child->GetAttribute().GetString();
          found = true;
        }
      } else if (sub->HasAttribute(ZStringAndHashT<24>(name))) {
        text = sub->GetAttribute().GetString();
        found = true;
      }
      // Only the first character counts: "0" and empty text mean off, "1" means on.
      if (found) flag = !(text.IsEmpty() || text[0] == u'0');
      HarmonicFlags[k] = flag;
    }
  }
  if (!saving) RefreshProcessing();
}

// --- Frequency lines --------------------------------------------------------------------------

double ZLineGraphVerticalLogFrequency::PutValueInto01(double value) {
  // value is log10 of Hz over three decades: 20 Hz (1.301) maps to 0, 632 Hz (2.801) to 0.5 and 20
  // kHz to 1.
  return std::clamp(value / 3.0 - 0.4336766652213271, 0.0, 1.0);
}
double ZLineGraphVerticalLogFrequency::GetValueFrom01(double position) {
  return std::clamp(3.0 * position + EqualizerMinLog, EqualizerMinLog, EqualizerMaxLog);
}
ZStringT<60> ZLineGraphVerticalLogFrequency::GetValueText(ZGraphEditor&, double value) {
  // The factor is ln 10, so the exponential is 10^value, the frequency in Hz.
  return ZFREQUENCYTOSTRING(std::exp(value * 2.302585092994046));
}

// --- Engine -------------------------------------------------------------------------------------

#define ZEQ_TEMPLATE template <char V, char D, class F, class FT>
#define ZEQ ZEqualizerBase<V, D, F, FT>

ZEQ_TEMPLATE
ZEQ::ZEqualizerBase() : Parameters(new ZParameterExtEQ()) {
  BandGraph.List.MinX = MINEQFREQUENCYLOG;
  BandGraph.List.MaxX = MAXEQFREQUENCYLOG;
  BandGraph.List.MinY = -24.0;
  BandGraph.List.MaxY = 24.0;
  BandGraph.Options = 0x7B7E;
  // The graph works on the equalizer's own ActiveBandIndex through this pointer, the field
  // BuildSections reads to choose the band being listened to.
  BandGraph.ActiveIndex = &ActiveBandIndex;
  BandGraph.WidthEditFlag = &WidthEditing;
  BandGraph.PointColors = ZEqualizerBandColors.Colors;
  BandGraph.PointColorCount = BandColorCount;
  BandGraph.OnPointChange.Add(this, &ZEqualizerBase::OnBandEdited);
  BandGraph.OnPointEnable.Add(this, &ZEqualizerBase::OnBandEdited);
  BandGraph.OnPointRightClick.Add(this, &ZEqualizerBase::OnBandRightClick);
  for (int i = 0; i < 2; ++i) {
    // ZEqualizer is not yet constructed at this point; only its address is stored here, and
    // nothing may be called through it.
    ResponseGraphs[i].Equalizer = static_cast<ZEqualizer*>(this);
    ResponseGraphs[i].Channel = i;
  }
  AutoListenGraph.Owner = static_cast<ZEqualizer*>(this);
}

ZEQ_TEMPLATE
ZEQ::~ZEqualizerBase() {
  // The parameters handed to AttachHighPass and AttachLowPass belong to the equalizer and end
  // here. The frequency and slope values they were attached with stay the caller's. Sides never
  // attached hold null, which delete accepts.
  for (CutSide* side : {&HighPassSide, &LowPassSide}) {
    delete side->FrequencyParameter;
    delete side->SlopeParameter;
  }
  delete Parameters;
}

ZEQ_TEMPLATE
void ZEQ::Create(ZModule* module, int bandCount, char parallel) {
  Module = module;
  BandCount = std::clamp(bandCount, 1, MaxBands);
  Parallel = parallel != 0;
  // Comes before the graph, because InitEqualizerGraph ends by updating the associations of these
  // parameters.
  Parameters->Create(static_cast<ZEqualizer*>(this), ZStringT<60>());
  InitEqualizerGraph(0);
}

ZEQ_TEMPLATE
void ZEQ::Setup(int channels, double sampleRate) {
  ChannelCount = channels;
  SampleRate = sampleRate;
  RefreshProcessingCopies();
  // Every section the bands can build exists from here on, so rebuilding
  // on the audio thread never allocates.
  Sections.SetCount(MaxSections(), 0);
  // Nothing is designed here; the flag asks for a rebuild, and the release order makes the rate
  // and sizes above visible to a thread that reads it with acquire.
  ReinitializeFlag.store(true, std::memory_order_release);
}

ZEQ_TEMPLATE
void ZEQ::ResetState(State& state) {
  for (ZFilterState& s : state.Sections) s = ZFilterState();
  // Ten is the longest cascade: slope 11 (HP 120 or LP 120) uses ten second-order stages.
  for (int i = 0; i < 10; ++i) state.HighPass[i] = state.LowPass[i] = ZFilterState();
}

ZEQ_TEMPLATE
void ZEQ::ProcessUpdate() {
  if (!RepaintFlag) return;
  // Cleared before repainting, so a request raised during Invalidate survives until the next call.
  RepaintFlag = false;
  if (Editor) Editor->Invalidate();
}

ZEQ_TEMPLATE
void ZEQ::NotifyChanged(const void* sender) {
  // The flag goes up before listeners run, so a listener that reacts at once already finds the
  // rebuild requested. The sender's address travels as an integer to tell them where the change
  // came from.
  ReinitializeFlag.store(true, std::memory_order_release);
  OnChange.ExecuteOnceNoCheck(ZEventProcessor::Global, ZOnNotifyParams(nullptr, reinterpret_cast<intptr_t>(sender)));
}

ZEQ_TEMPLATE
void ZEQ::OnBandEdited(ZOnItemParams<int>& params) {
  if (params.Item < 0 || params.Item >= GetBandCount()) return;
  {
    // Held only while the processing copies change. NotifyChanged runs after the release, so
    // listeners are not called under the lock.
    ZLockerT<1> lock(Lock, true, 1);
    GetBand(params.Item).RefreshProcessing();
  }
  NotifyChanged(&BandGraph);
}

ZEQ_TEMPLATE
void ZEQ::OnBandRightClick(ZOnItemParams<int>& params) {
  const int index = params.Item;
  if (index < 0 || index >= GetBandCount() || !params.Control) return;
  ZMenu menu(*params.Control, ZStringT<60>("BandType"));
  const int current = GetBand(index).type;
  for (int t = 0; t <= ZFilterType::Notch; ++t)
    menu.AddItem(new ZMenuItem(ZStringT<60>(ZFilterType::Names[t]),
                               t == current ? ZStdIcon::checkboxon : ZStdIcon::checkboxoff, t, 0));
  menu.DoModal();
  // The menu is modal and the band list may have shrunk while it was open, so the index is tested
  // again. A negative result changes nothing.
  if (menu.Result < 0 || menu.Result > ZFilterType::Notch || index >= GetBandCount()) return;
  {
    ZLockerT<1> lock(Lock, true, 1);
    // No refresh of the processing copies is needed, as ProcessBand reads type directly.
    GetBand(index).type = int32(menu.Result);
  }
  NotifyChanged(&BandGraph);
  params.Control->Invalidate();
}

ZEQ_TEMPLATE
void ZEQ::AttachHighPass(double* frequency, int32* slope, ZParameter* frequencyParameter,
                         ZParameter* slopeParameter) {
  HighPassSide = CutSide{frequency, slope, frequencyParameter, slopeParameter};
  // The line on the graph and the cut filter share one value, in log10 of Hz; it has to outlive
  // the equalizer or the next attach.
  HighPassLine.ValuePointer = frequency;
}

ZEQ_TEMPLATE
void ZEQ::AttachLowPass(double* frequency, int32* slope, ZParameter* frequencyParameter, ZParameter* slopeParameter) {
  LowPassSide = CutSide{frequency, slope, frequencyParameter, slopeParameter};
  LowPassLine.ValuePointer = frequency;
}

ZEQ_TEMPLATE
ZStringT<60> ZEQ::RatioToQText(double width) {
  return ZStringFormatter("{0;.2}").arg(EqualizerQ(width)).GetString();
}

ZEQ_TEMPLATE
void ZEQ::InitEqualizerGraph(char reset) {
  BandList& list = BandGraph.List;
  // With reset 0 and the right number of bands, the settings survive and only the refresh at the
  // end runs.
  if (reset || list.GetCount() != BandCount) {
    while (list.GetCount() < BandCount) {
      BandPoint* band = new BandPoint();
      // The count before Add is the new band's index, so each band gets its own bitmap.
      band->Bitmap = &Bitmaps[list.GetCount()];
      band->ShapeGraph.Equalizer = static_cast<ZEqualizer*>(this);
      list.Points.Add(band);
    }
    if (list.GetCount() > BandCount) list.DeleteAllFrom(BandCount);
    const int n = BandCount;
    if (n == 3) {
      // The three-band layout sits at 200 Hz, 1.41 kHz (halfway between the others on the log
      // axis) and 10 kHz, with all bands off.
      const double x0 = 2.3010299956639813;
      const double xs[3] = {x0, x0 / 2.0 + 2.0, 4.0};
      const int32 types[3] = {ZFilterType::LowShelf, ZFilterType::Peak, ZFilterType::HighShelf};
      const double ys[3] = {-3.0, 3.0, -3.0};
      for (int j = 0; j < 3; ++j) {
        BandPoint& band = list[j];
        band.type = types[j];
        band.X = xs[j];
        band.Y = ys[j];
        band.q = 0.9;
        band.Enabled = false;
      }
    } else if (n > 0) {
      for (int j = 0; j < n; ++j) {
        BandPoint& band = list[j];
        band.Clear();
        // Spaces the bands evenly inside the axis and keeps its ends free: four bands sit at 1/5,
        // 2/5, 3/5 and 4/5 of the range.
        band.X = MINEQFREQUENCYLOG + (j + 1) * (MAXEQFREQUENCYLOG - MINEQFREQUENCYLOG) / (n + 1);
        band.Y = 0.0;
        band.type = ZFilterType::Peak;
        band.Enabled = j == n / 2;
      }
      // With a single band both lines address the same one, and HighShelf stands.
      list[0].type = ZFilterType::LowShelf;
      list[n - 1].type = ZFilterType::HighShelf;
    }
  }
  RefreshProcessingCopies();
  Parameters->UpdateParameterAssociations();
}

ZEQ_TEMPLATE
void ZEQ::Store(ZXmlStore& store) {
  BandList& list = BandGraph.List;
  if (store.IsLoading()) {
    // Loading starts from the default layout with all bands off, so settings absent from the
    // document do not leave a default band sounding.
    InitEqualizerGraph(1);
    for (int i = 0; i < list.GetCount(); ++i) list[i].Enabled = false;
  }
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving() || item.GetExistingSubItem(ZStringT<60>("Graph"))) {
    ZXmlStore graph(store, item.GetSubItem(ZStringT<60>("Graph")));
    list.StoreConstantCount(graph);
  }
  {
    ZXmlStore areas(store, item.GetSubItem(ZStringT<60>("Areas")));
    AreasGraph.Store(areas);
  }
  // Brings the list back to BandCount if loading changed its length; otherwise the loaded bands
  // stay as they are.
  InitEqualizerGraph(0);
  bool autoListen = AutoListenEnabled;
  ZDspStore::Flag(store, "AutoListenEnabled", autoListen, false);
  AutoListenEnabled = autoListen;
  auto cut = [&](const char* frequencyKey, const char* typeKey, double defaultFrequency, CutSide& side,
                 const char* const* names, int (*parse)(const ZStringT<60>&)) {
    // A side without an attached frequency is not stored at all; one without a slope stores its
    // frequency only.
    if (!side.Frequency) return;
    ZDspStore::Double(store, frequencyKey, *side.Frequency, defaultFrequency);
    if (!side.Slope) return;
    const ZStringAndHashT<24> key{ZStringT<60>(typeKey)};
    if (store.IsSaving()) {
      item.SetAttribute(key, ZVariant(names[std::clamp(*side.Slope, 0, 11)]));
    } else if (item.HasAttribute(key)) {
      // An unknown slope name becomes 2, the 12 dB slope; a missing attribute leaves the slope as
      // it was.
      const int v = parse(item.GetAttribute().GetString());
      *side.Slope = v < 0 ? 2 : v;
    }
  };
  cut("HighPassF", "HighPassType", MINEQFREQUENCYLOG, HighPassSide, ZHighPassType::Names,
      ZHighPassType::ParseString);
  cut("LowPassF", "LowPassType", MAXEQFREQUENCYLOG, LowPassSide, ZLowPassType::Names, ZLowPassType::ParseString);
  if (store.IsLoading()) {
    RefreshProcessingCopies();
    ReinitializeFlag.store(true, std::memory_order_release);
  }
}

// --- Sections and cascades -----------------------------------------------------------------

ZEQ_TEMPLATE
int ZEQ::ProcessBand(BandPoint& band, ZList<F, 0>& sections, int index, char, float gainScale) {
  // Writes the band's sections from index on and returns the index after the last one, which the
  // caller passes in for the next band. It reads the processing copies of position, gain and
  // width, but type, order and harmonics directly.
  const double q0 = EqualizerQ(band.ProcessingQ);
  double f = std::pow(10.0, band.ProcessingX) * FrequencyFactor;
  // Keeps the frequency 1 Hz below half the rate (23999 Hz at 48 kHz) and at 20 Hz or more.
  f = std::max(std::min(0.5 * SampleRate - 1.0, f), 20.0);
  const double g = double(gainScale) * band.ProcessingY;
  const int type = band.type;
  const int capacity = sections.GetCount();
  auto build = [&](int t, double gain, double frequency, double q) -> F* {
    // A full list drops further sections instead of growing, which keeps rebuilding free of
    // allocation; Setup sizes the list for the largest case.
    if (index >= capacity) return nullptr;
    F& s = *sections[index++];
    s.Section.Initialize(ZFilterType::Enum(t), gain, frequency, SampleRate, q);
    s.Left = band.L;
    s.Right = band.R;
    s.Band = &band;
    return &s;
  };

  if (IsListeningToBand()) {
    // What the band adds to the signal, or what its cut removes.
    switch (type) {
      case ZFilterType::Peak:
      case ZFilterType::PeakAnalog:
      case ZFilterType::LowShelf:
      case ZFilterType::HighShelf:
      case ZFilterType::Notch:
      case ZFilterType::AllPass: {
        // Turns g into an amplitude A = 10^(g / 20) and asks for 20 log10(A + 1) dB, so that A is
        // left once the input is subtracted. For g = 6 dB, A is 1.995 and the filter gets 9.53 dB.
        const double gain = std::fabs(8.685889638065037 * std::log(std::exp(g * 0.11512925464970228) + 1.0));
        if (F* s = build(type, gain, f, q0)) {
          ZFilter& z = s->Section;
          // Subtracts the dry signal inside the filter. p1 and p2 are the feedback terms with
          // their sign already turned, so taking the denominator 1, -p1, -p2 from the numerator
          // means adding them.
          z.b0 -= 1.0;
          z.b1 += z.p1;
          z.b2 += z.p2;
        }
        break;
      }
      case ZFilterType::LowPass:
      case ZFilterType::HighPass:
      case ZFilterType::LowPass6:
      case ZFilterType::HighPass6:
      case ZFilterType::BandPass: {
        // Indexed by the type number, so its order is tied to ZFilterType. A low-pass is heard as
        // the high-pass part it removes and the reverse, while a band-pass stays itself.
        static constexpr int32 complement[] = {0, 0, 0, 0, ZFilterType::HighPass, ZFilterType::LowPass,
                                               ZFilterType::HighPass6, ZFilterType::LowPass6, ZFilterType::BandPass};
        const int n = std::clamp(band.Order, 0, 16) + 1;
        for (int i = 0; i < n; ++i) build(complement[type], std::fabs(g), f, q0);
        break;
      }
      default:
        break;
    }
    return index;
  }

  int n = 0;
  // Cut-like types repeat the same section Order + 1 times for a steeper slope. Gain types get the
  // fundamental plus up to 16 harmonics. A type in neither range builds nothing.
  if (type >= ZFilterType::LowPass && type <= ZFilterType::AllPass)
    n = std::clamp(band.Order, 0, 16) + 1;
  else if (type >= ZFilterType::Peak && type <= ZFilterType::HighShelf)
    n = std::min(band.HarmonicsMaxCount, 16) + 1;
  double m = f, q = q0, h = g;
  for (int i = 0; i < n; ++i) {
    // Step 0 is the fundamental and has no flag; harmonic i uses flag i - 1. A harmonic that is
    // off still moves gain and frequency on, so the later ones keep their places.
    if (i == 0 || band.HarmonicFlags[i - 1]) build(type, h, m, q);
    if (!ZFilterType::HasGain(type)) continue;
    h *= band.HarmonicsDepth;
    // Harmonics below 0.001 dB are inaudible, so the series ends; a depth of 0 leaves just the
    // fundamental.
    if (std::fabs(h) < 0.001) break;
    const double s = band.HarmonicsSemitones;
    const bool octave = std::fabs(s - 12.0) < 1e-10;
    // The ratio 2^(s / 12): 12 semitones give 2, and 7 give 1.498.
    const double r = std::exp(s * 0.057762265046662105);
    if (band.HarmonicsLinear) {
      // Octave spacing gives 2f, 3f, 4f. Other spacings bend the series through the exponent: 24
      // semitones give r = 4 and thus 4f, 9f, 16f.
      m = octave ? f * (i + 2) : f * std::pow(double(i + 2), r / 2.0);
      // Narrows each harmonic, as equal steps in Hz crowd together on a log axis: Q 1 becomes 2.9,
      // then 4.61, approaching 20.
      q = 0.9 * q + 2.0;
    } else {
      m = octave ? 2.0 * m : m * r;
    }
    if (Parallel && CombinationMode != 0) {
      // Wraps a harmonic by whole octaves into 32 to 64 Hz. From f = 1000 in octaves, 32000
      // becomes 62.5, and the series climbs through 125, 250 and 500 until it meets f again, where
      // the 10 Hz test ends it.
      if (m >= 22050.0) {
        const double t = std::log2(m);
        m = std::exp2(t - std::trunc(t) + 5.0);
      }
      if (std::fabs(m - f) < 10.0) break;
    } else if (m >= 0.5 * SampleRate) {
      break;
    }
  }
  return index;
}

ZEQ_TEMPLATE
int ZEQ::BuildSections(ZList<F, 0>& sections) {
  const int count = GetBandCount();
  int last = count - 1;
  int first = 0;
  // Narrows the loop below to the selected band; if that band is disabled or muted, no section
  // results.
  if (IsListeningToBand()) first = last = std::clamp(int(ActiveBandIndex), 0, count - 1);
  if (Listening) {
    if (sections.GetCount() < 1) return 0;
    F& s = *sections[0];
    // Replaces all bands by one band-pass. Its frequency is in Hz, unlike a band's X, and the
    // level serves as a width: 0 gives Q 20 and 1 gives Q 0.05.
    s.Section.Initialize(ZFilterType::BandPass, 0.0, std::min(0.499 * SampleRate, ListenFrequency.load()),
                         SampleRate, EqualizerQ(std::clamp(ListenLevel.load(), 0.0, 1.0)));
    s.Left = s.Right = true;
    s.Band = nullptr;
    return 1;
  }
  int active = 0;
  if (GainScale > 1e-10f && first <= last) {
    for (int i = first; i <= last; ++i) {
      BandPoint& band = GetBand(i);
      if (band.Enabled && !band.Mute) active = ProcessBand(band, sections, active, 0, GainScale);
    }
  }
  // Only the sections below this count are current; those after it keep the contents of earlier
  // builds.
  return active;
}

ZEQ_TEMPLATE
void ZEQ::BuildCascades(bool& highOn, ZFilter* high, int32& highCount, bool& lowOn, ZFilter* low,
                        int32& lowCount) const {
  // The counts are written only for a side that is switched on, so a caller has to test the flag
  // first. Each filter array needs room for ten stages.
  highOn = lowOn = false;
  if (IsListeningToBand() || Listening) return;
  auto stages = [&](const CutSide& side, ZFilterType::Enum first, ZFilterType::Enum second, ZFilter* filters,
                    int32& count) {
    const double f = std::pow(10.0, *side.Frequency);
    const int s = side.Slope ? std::clamp(*side.Slope, 0, 11) : 0;
    count = 0;
    if (s == 1) {
      filters[0].Initialize(first, 0.0, f, SampleRate, 0.7071067811865476);
      count = 1;
    } else if (s >= 2) {
      // Slope s uses s - 1 second-order stages with the Q values of row s - 2: slope 2 takes one
      // stage from row 0, slope 11 ten stages from row 9.
      const ZHigherOrderFilterDefinition& row = ZHigherOrderFilterDefinitions[s - 2];
      for (int k = 0; k < s - 1; ++k) filters[k].Initialize(second, 0.0, f, SampleRate, row.q[k]);
      count = s - 1;
    }
  };
  if (HighPassSide.Frequency) {
    const double f = std::pow(10.0, *HighPassSide.Frequency);
    // A corner under 21 Hz counts as off, so a line resting at the bottom of the axis costs no
    // filter; the low-pass does the same above 19999 Hz.
    if (f >= 21.0) {
      highOn = 0.499 * SampleRate >= f;
      if (highOn) stages(HighPassSide, ZFilterType::HighPass6, ZFilterType::HighPass, high, highCount);
    }
  }
  if (LowPassSide.Frequency) {
    const double f = std::pow(10.0, *LowPassSide.Frequency);
    if (f <= 19999.0) {
      // A corner too close to half the rate gets no filter: at 32 kHz the limit is 15968 Hz.
      lowOn = 0.499 * SampleRate >= f;
      if (lowOn) stages(LowPassSide, ZFilterType::LowPass6, ZFilterType::LowPass, low, lowCount);
    }
  }
}

ZEQ_TEMPLATE
void ZEQ::Initialize() {
  // Rebuilds the cut filters in the equalizer's own members only; the band sections are left to
  // BuildSections.
  BuildCascades(HighPassOn, HighPass, HighPassCount, LowPassOn, LowPass, LowPassCount);
  OnChange.ExecuteOnceNoCheck(ZEventProcessor::Global, ZOnNotifyParams(nullptr, reinterpret_cast<intptr_t>(this)));
}

// The member definitions live in this source file, so other sources can link only against the
// combination instantiated here.
template class ZEqualizerBase<(char)0, (char)0, ZEqualizerProcessorFilter::Filter, ZFilterType>;

#undef ZEQ
#undef ZEQ_TEMPLATE
