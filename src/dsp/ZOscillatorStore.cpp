// The oscillator's document form and its preset operations.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audiofiles/ZAudioBuffer.h"
#include "core/ZException.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "dsp/ZOscillator.h"

namespace {
constexpr double ZStoreEpsilon = 1e-10;
// A FLAC custom sample decodes at most this many frames: one more than a
// table, so a longer stream is told from a table without decoding it whole.
constexpr int ZStoreFLACLimit = ZOscillator::TableSize + 1;

// An array of the oscillator as the element template sees it.
template <class T>
struct ZStoreArrayView {
  T* Data;
  int Count;
  T& operator[](int i) { return Data[i]; }
  int GetCount() const { return Count; }
};

// The attribute helpers of one item in one direction.
class ZStoreKeys {
public:
  ZStoreKeys(ZXmlItem& item, bool saving) : mItem(item), mSaving(saving) {}

  // Written when it differs from fallback by 1e-10 (always with always);
  // absent loads fallback, or keeps the value with keep; a stored NaN loads
  // as fallback.
  void Number(const ZStringT<60>& key, double& value, double fallback, bool always = false, bool keep = false) {
    const ZStringAndHashT<24> name{key};
    if (mSaving) {
      if (always || std::fabs(value - fallback) >= ZStoreEpsilon) mItem.SetAttribute(name, ZVariant(value));
      return;
    }
    if (!mItem.HasAttribute(name)) {
      if (!keep) value = fallback;
      return;
    }
    const double v = mItem.GetAttribute().GetDouble();
    value = std::isfinite(v) ? v : fallback;
  }
  void Flag(const ZStringT<60>& key, bool& value, bool fallback) {
    const ZStringAndHashT<24> name{key};
    if (mSaving) {
      if (value != fallback) mItem.SetAttribute(name, ZVariant(char(value ? 1 : 0)));
      return;
    }
    value = mItem.HasAttribute(name) ? mItem.GetAttribute().GetInt8() != 0 : fallback;
  }
  // Integers written when they differ from fallback (always with always).
  void Integer(const ZStringT<60>& key, int32& value, int32 fallback, bool always = false, bool keep = false) {
    const ZStringAndHashT<24> name{key};
    if (mSaving) {
      if (always || value != fallback) mItem.SetAttribute(name, ZVariant(int(value)));
      return;
    }
    if (mItem.HasAttribute(name))
      value = mItem.GetAttribute().GetInt32();
    else if (!keep)
      value = fallback;
  }

private:
  ZXmlItem& mItem;
  bool mSaving;
};

bool ZStoreIsDefaultCustomShape(const ZEnvelope& e) {
  static const double points[4][2] = {{0, 0}, {0.25, 1}, {0.75, -1}, {1, 0}};
  if (e.GetCount() != 4) return false;
  for (int i = 0; i < 4; ++i) {
    const ZEnvelopeItem& p = e.GetItem(i);
    if (std::fabs(p.x - points[i][0]) >= ZStoreEpsilon || std::fabs(p.y - points[i][1]) >= ZStoreEpsilon) return false;
  }
  return true;
}

void ZStoreDeleteIfEmpty(ZXmlItem& item) {
  if (item.GetAttributes().IsEmpty() && item.GetChildren().IsEmpty()) item.Delete();
}

// count floats as a compressed buffer value of the sub-item name.
void ZStoreSaveFloats(ZXmlItem& item, const char* name, const float* values, int count) {
  item.GetSubItem(ZStringT<60>(name)).SetValue(values, int64(count) * 4, 1);
}

// count floats from the sub-item name; false without it. Missing bytes,
// damaged values and non-finite numbers load as 0.
bool ZStoreLoadFloats(ZXmlItem& item, const char* name, float* values, int count) {
  ZXmlItem* sub = item.GetExistingSubItem(ZStringT<60>(name));
  if (!sub) return false;
  try {
    sub->GetValue(values, count * 4, 1, 2);
  } catch (const ZException&) {
    std::memset(values, 0, sizeof(float) * size_t(count));
  }
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) values[i] = 0;
  return true;
}

ZStringT<60> ZStoreNumbered(const char* prefix, int number) {
  ZStringT<60> text(prefix), digits;
  digits.InitializeInt(number);
  text << digits;
  return text;
}

// The older element form of the harmonic arrays: element prefix + i as a
// sub-item's "value" or an attribute, 0 when absent.
void ZStoreLoadElements(ZXmlItem& item, const char* prefix, float* values, int count) {
  for (int i = 0; i < count; ++i) {
    const ZStringT<60> name = ZStoreNumbered(prefix, i);
    double v = 0;
    if (ZXmlItem* sub = item.GetExistingSubItem(name); sub && sub->HasAttribute(ZStringAndHashT<24>("value")))
      v = sub->GetAttribute().GetDouble();
    else if (item.HasAttribute(ZStringAndHashT<24>(name)))
      v = item.GetAttribute().GetDouble();
    values[i] = std::isfinite(v) ? float(v) : 0.0f;
  }
}

double ZStoreClamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

void ZOscillator::Store(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  const bool saving = store.IsSaving();
  ZStoreKeys keys(item, saving);
  if (!saving) SampleFilePath = ZStringT<60>();

  const ZStringAndHashT<24> modeKey{ZStringT<60>("Mode")};
  if (saving) {
    if (Mode == ZOscillatorMode::Harmonics) item.SetAttribute(modeKey, ZVariant(ZOscillatorMode::Names[1]));
  } else {
    Mode = item.HasAttribute(modeKey) ? ZOscillatorMode::Resolve(item.GetAttribute().GetString()) : 0;
  }
  keys.Flag("Normalize", Normalize, true);
  bool invert = Invert != 0;
  keys.Flag("Invert", invert, false);
  Invert = invert ? 1 : 0;
  keys.Flag("InterpolateShapeChanges", InterpolateShapeChanges, !HFO);
  keys.Flag("ShowHighlightPosition", ShowHighlightPosition, true);
  keys.Flag("Interpolate10", Interpolate10, true);
  keys.Flag("Assignable", Assignable, true);

  if (Mode == ZOscillatorMode::Harmonics) {
    ZXmlStore harmonics(store, item.GetSubItem(ZStringT<60>("Harmonics")));
    StoreHarmonics(harmonics);
    StoreHarmonicGenerator(harmonics);
  } else if (Mode == ZOscillatorMode::Normal) {
    StoreNormal(store);
  }

  PresetManager.State->Store(store);
  if (!saving) {
    mSampleBuffer->Clear();
    mPeriodBuffer->Clear();
    GeneratorPending = false;
    RenderPending = false;
    InitializeByEdited();
    Initialize();
  }
}

void ZOscillator::StoreNormal(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  const bool saving = store.IsSaving();
  ZStoreKeys keys(item, saving);
  ParameterSetNormal& set = EditedNormal;
  keys.Number("value", set.Value, 5.0);
  keys.Number("Smoothness", set.Smoothness, 0);
  if (!saving) set.Smoothness = ZStoreClamp(set.Smoothness, 0, 1);
  keys.Number("EnvelopeDepth", set.EnvelopeDepth, 0);

  // The drawn shape, unless it is the default one.
  if (saving) {
    if (!ZStoreIsDefaultCustomShape(Normal.CustomShape)) {
      ZXmlStore shape(store, item.GetSubItem(ZStringT<60>("Envelope")));
      Normal.CustomShape.Store(shape, 1);
    }
  } else if (ZXmlItem* shape = item.GetExistingSubItem(ZStringT<60>("Envelope"))) {
    ZXmlStore shapeStore(store, *shape);
    Normal.CustomShape.Store(shapeStore, 1);
  } else {
    Normal.CreateDefaultCustomShape();
  }

  ZXmlItem& step = item.GetSubItem(ZStringT<60>("Step"));
  ZXmlStore stepStore(store, step);
  ZStoreKeys stepKeys(step, saving);
  stepKeys.Integer("StepItemCount", Normal.StepItemCount, 8);
  if (!saving) Normal.StepItemCount = std::min(StepCount, std::max(1, int(Normal.StepItemCount)));
  stepKeys.Number("StepDepth", set.StepDepth, 0);
  stepKeys.Flag("StepBaseLowest", Normal.StepBaseLowest, true);
  stepKeys.Integer("StepQuantization", Normal.StepQuantization, 1);

  const ParameterSetNormal defaults;
  const ZStringAndHashT<24> presetKey{ZStringT<60>("STEPPRESET")};
  bool preset;
  if (saving) {
    preset = true;
    for (int i = 0; i < StepCount; ++i) preset = preset && std::fabs(set.Item[i] - defaults.Item[i]) < ZStoreEpsilon;
    if (preset) item.SetAttribute(presetKey, ZVariant(int(0)));
  } else {
    preset = item.HasAttribute(presetKey);
    if (preset) std::memcpy(set.Item, defaults.Item, sizeof set.Item);
  }
  if (!preset) {
    ZStoreArrayView<double> items{set.Item, StepCount};
    stepStore.StoreArrayOfTypesWithCount(items, Normal.StepItemCount, ZStringT<60>("Item"), 0, 1.0);
    if (!saving)
      for (double& v : set.Item)
        if (!std::isfinite(v)) v = 1.0;
  }
  ZStoreArrayView<int> types{reinterpret_cast<int*>(Normal.Types), StepCount};
  stepStore.StoreArrayOfTypesWithCount(types, Normal.StepItemCount, ZStringT<60>("Types"), 0, 0);
  if (!saving)
    for (int32& t : Normal.Types)
      if (t < 0 || t >= StepSequencerTypeCount) t = 0;
  ZStoreDeleteIfEmpty(step);

  StoreAdvancedSettings(store);
}

void ZOscillator::StoreAdvancedSettings(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  const bool saving = store.IsSaving();
  ParameterSetNormal& set = EditedNormal;

  ZXmlItem& operations = item.GetSubItem(ZStringT<60>("Operations"));
  ZStoreKeys keys(operations, saving);
  keys.Number("Phase", set.Phase, 0);
  keys.Number("Skew", set.Skew, 0);
  keys.Number("FullSkew", set.FullSkew, 0);
  keys.Number("Halve", set.Halve, 0);
  keys.Flag("PostEnable", set.PostEnable, false);
  keys.Flag("PostWrap", set.PostWrap, false);
  keys.Number("PostScale", set.PostScale, 1);
  keys.Number("PostAdd", set.PostAdd, 0);
  keys.Flag("TransformEnable", Normal.TransformEnable, false);
  keys.Flag("AmplitudeTransformEnable", Normal.AmplitudeTransformEnable, false);
  for (int k = 0; k < ShapeHarmonicCount; ++k) {
    keys.Number(ZStoreNumbered("Harmonic", k + 2), set.Harmonic[k], 0);
    keys.Number(ZStoreNumbered("HarmonicPhase", k + 2), set.HarmonicPhase[k], 0);
  }
  keys.Number("Fundamental", Normal.Fundamental, 1);
  if (!saving) {
    // The renderers index their tables with the positions and scale the
    // table by the gains; a document keeps them inside the ranges the
    // editors and parameters keep.
    for (double* v : {&set.Phase, &set.Skew, &set.FullSkew, &set.Halve, &set.PostAdd, &Normal.Fundamental})
      *v = ZStoreClamp(*v, -1, 1);
    for (double& v : set.Harmonic) v = ZStoreClamp(v, -1, 1);
    for (double& v : set.HarmonicPhase) v = ZStoreClamp(v, 0, 1);
    set.PostScale = ZStoreClamp(set.PostScale, 0, 10);
  }
  if (Normal.TransformEnable) {
    ZXmlStore transform(store, operations.GetSubItem(ZStringT<60>("Transform")));
    Normal.Transform.Store(transform, 1);
  }
  if (Normal.AmplitudeTransformEnable) {
    ZXmlStore transform(store, operations.GetSubItem(ZStringT<60>("AmplitudeTransform")));
    Normal.AmplitudeTransform.Store(transform, 1);
  }

  StoreCustomSample(store);
  ProcessingNormal = EditedNormal;
  ZStoreDeleteIfEmpty(operations);
}

void ZOscillator::StoreCustomSample(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  const ZStringT<60> name("CustomSample");
  const ZStringAndHashT<24> depthKey{ZStringT<60>("Depth")};
  const ZStringAndHashT<24> flacKey{ZStringT<60>("flac")};
  if (store.IsSaving()) {
    if (!Normal.CustomSampleAvailable) return;
    ZXmlItem& sample = item.GetSubItem(name);
    sample.SetAttribute(depthKey, ZVariant(EditedNormal.CustomSampleDepth));
    ZAudioBuffer buffer;
    float* channel = Normal.CustomSample;
    buffer.Attach(&channel, 1, TableSize, 0);
    ZMemoryStream flac;
    buffer.SaveFLAC(flac);
    buffer.Detach();
    sample.SetValue(flac.GetData(), flac.GetSize(), 0);
    sample.SetAttribute(flacKey, ZVariant(char(1)));
    return;
  }
  ZXmlItem* sample = item.GetExistingSubItem(name);
  if (!sample) {
    Normal.CustomSampleAvailable = false;
    EditedNormal.CustomSampleDepth = 0;
    return;
  }
  Normal.CustomSampleAvailable = true;
  if (sample->HasAttribute(depthKey)) {
    const double v = sample->GetAttribute().GetDouble();
    EditedNormal.CustomSampleDepth = std::isfinite(v) ? ZStoreClamp(v, 0, 1) : 0;
  }
  if (sample->HasAttribute(flacKey)) {
    ZMemoryStream bytes;
    sample->GetValue(bytes, 1);
    ZAudioBuffer buffer;
    bool decoded = true;
    try {
      buffer.LoadFLAC(bytes, ZStoreFLACLimit);
    } catch (const ZException&) {
      // A stream longer than a table decodes no further and loads as
      // silence like any other length; undecodable data stops the load.
      if (!buffer.FLACStoppedAtLimit()) throw;
      decoded = false;
    }
    if (decoded && buffer.GetLength() == TableSize && buffer.GetChannelCount() >= 1) {
      const float* in = buffer.GetChannel(0);
      for (int i = 0; i < TableSize; ++i) Normal.CustomSample[i] = std::isfinite(in[i]) ? in[i] : 0.0f;
    } else {
      std::memset(Normal.CustomSample, 0, sizeof Normal.CustomSample);
    }
    return;
  }
  // The older raw form: 8192 floats; an empty value keeps the table.
  float raw[TableSize];
  if (sample->GetValue(raw, int(sizeof raw), 1, 0) == 0) return;
  for (int i = 0; i < TableSize; ++i) Normal.CustomSample[i] = std::isfinite(raw[i]) ? raw[i] : 0.0f;
}

void ZOscillator::StoreHarmonics(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  const bool saving = store.IsSaving();
  ZStoreKeys keys(item, saving);
  keys.Integer("Count", Count, Count, true, true);
  if (!saving) Count = std::min(HarmonicCount, std::max(1, int(Count)));
  ParameterSetHarmonics& set = EditedHarmonics;
  if (saving) {
    ZStoreSaveFloats(item, "Magnitudes", set.Magnitudes, Count);
    ZStoreSaveFloats(item, "Phases", set.Phases, Count);
  } else {
    if (!ZStoreLoadFloats(item, "Magnitudes", set.Magnitudes, Count)) {
      ZStoreLoadElements(item, "X", set.Magnitudes, Count);
      ZStoreLoadElements(item, "Y", set.Phases, Count);
    } else if (!ZStoreLoadFloats(item, "Phases", set.Phases, Count)) {
      std::memset(set.Phases, 0, sizeof(float) * size_t(Count));
    }
  }
  ProcessingHarmonics = EditedHarmonics;
}

void ZOscillator::StoreHarmonicGenerator(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  const bool saving = store.IsSaving();
  ZStoreKeys keys(item, saving);
  ParameterSetHarmonics& set = EditedHarmonics;
  const ParameterSetHarmonics defaults;
  keys.Number("Harmonicity", set.Harmonicity, defaults.Harmonicity, true, true);
  keys.Number("Slope", set.Slope, defaults.Slope, true, true);
  keys.Number("Fullness", set.Fullness, defaults.Fullness, true, true);
  keys.Number("FundamentalMinimum", set.FundamentalMinimum, defaults.FundamentalMinimum, true, true);
  keys.Number("SampleRatio", set.SampleRatio, defaults.SampleRatio, true, true);

  const ZStringAndHashT<24> seedKey{ZStringT<60>("Seed")};
  if (saving)
    item.SetAttribute(seedKey, ZVariant((long long)Seed));
  else if (item.HasAttribute(seedKey))
    Seed = item.GetAttribute().GetInt64();

  keys.Number("SamplePosition", SamplePosition, 0.2, true, true);
  if (!saving) SamplePosition = ZStoreClamp(SamplePosition, 0, 1);
  keys.Number("SampleAveraging", SampleAveraging, 1.0);

  const ZStringAndHashT<24> modeKey{ZStringT<60>("DetectionMode")};
  if (saving) {
    if (DetectionMode != ZHarmonicDetectionMode::AccurateByPitch && DetectionMode >= 0 && DetectionMode < 3)
      item.SetAttribute(modeKey, ZVariant(ZHarmonicDetectionMode::Names[DetectionMode]));
  } else {
    const int mode = item.HasAttribute(modeKey) ? ZHarmonicDetectionMode::Resolve(item.GetAttribute().GetString()) : -1;
    DetectionMode = mode < 0 ? int32(ZHarmonicDetectionMode::AccurateByPitch) : mode;
  }

  const ZStringAndHashT<24> pathKey{ZStringT<60>("SampleFilePath")};
  if (saving)
    item.SetAttribute(pathKey, ZVariant(SampleFilePath));
  else
    SampleFilePath = item.GetAttribute(pathKey, ZStringT<60>());

  bool available = SampleAvailable != 0;
  keys.Flag("SampleAvailable", available, false);
  SampleAvailable = available ? 1 : 0;
  if (SampleAvailable) {
    if (saving) {
      ZStoreSaveFloats(item, "SampleMagnitudes", SampleMagnitudes, Count);
      ZStoreSaveFloats(item, "SamplePhases", SamplePhases, Count);
    } else {
      if (!ZStoreLoadFloats(item, "SampleMagnitudes", SampleMagnitudes, Count))
        std::memset(SampleMagnitudes, 0, sizeof(float) * size_t(Count));
      if (!ZStoreLoadFloats(item, "SamplePhases", SamplePhases, Count))
        std::memset(SamplePhases, 0, sizeof(float) * size_t(Count));
    }
  }
  keys.Number("PostProcess.Sharpen", set.Sharpen, 0);
  keys.Number("PostProcess.Noise", set.Noise, 0);
  keys.Number("PostProcess.Clean", set.Clean, 0);
  keys.Number("PostProcess.Compress", set.Compress, 0);
  keys.Number("PostProcess.Harmonize", set.Harmonize, 0);
  if (!saving) {
    // A damaged preset must not drive the generator or the analysis outside
    // the ranges the editors offer.
    for (double* v : {&set.Harmonicity, &set.Slope, &set.Sharpen}) *v = ZStoreClamp(*v, -1, 1);
    for (double* v : {&set.Fullness, &set.FundamentalMinimum, &set.SampleRatio, &set.Noise, &set.Clean,
                      &set.Compress, &set.Harmonize})
      *v = ZStoreClamp(*v, 0, 1);
    SampleAveraging = ZStoreClamp(SampleAveraging, 1, 256);
  }
  ProcessingHarmonics = EditedHarmonics;
}

// --- Presets -------------------------------------------------------------------------

bool ZOscillator::SavePreset(ZXmlItem& item, int kind, ZControl& control, char flags, const ZStringT<60>& name) {
  if (!ZPresetBase::SavePreset(item, kind, control, flags, name)) return false;
  ZXmlStore store(item, ZXmlStore::Saving);
  Store(store);
  return true;
}

bool ZOscillator::LoadPreset(ZXmlItem& item, ZControl* control) {
  (void)control;
  ZXmlStore store(item, 0);
  Store(store);
  return true;
}

void ZOscillator::RandomizeUsingPresets() {
  if (Mode != ZOscillatorMode::Harmonics) return;
  RandomizeHarmonicGenerator(1.0);
  HarmonicGenerator(EditedHarmonics);
  InitializeByEdited();
}
