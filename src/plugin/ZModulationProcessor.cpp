#include "plugin/ZModulationProcessor.h"

#include <cmath>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"

std::unique_ptr<ZModulationProcessor> ZModulationManager::CreateProcessor(ZParameterWithGUI& parameter,
                                                                          ZAudioPlugin* plugin) {
  return std::make_unique<ZModulationProcessor>(*this, parameter, plugin);
}

ZModulationProcessor::~ZModulationProcessor() = default;

void ZModulationProcessor::AddParametersToPlugin(ZAudioPluginBase& plugin, const ZStringT<60>& section) {
  (void)plugin;
  (void)section;
}

void ZModulationProcessor::Store(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    if (Enabled) item.SetAttribute("Enabled", ZVariant(char(1)));
    if (Circular) item.SetAttribute("Circular", ZVariant(char(1)));
    if (Domain != ZModulationProcessorDomain::Off)
      item.SetAttribute("Domain", ZVariant(ZModulationProcessorDomain::Names[Domain]));
    if (ItemCount != 0) item.SetAttribute("Count", ZVariant(int(ItemCount)));
    return;
  }
  auto flag = [&item](const ZStringAndHashT<24>& name) -> uint8 {
    return item.HasAttribute(name) && item.GetAttribute().GetInt32() != 0 ? 1 : 0;
  };
  Enabled = flag("Enabled");
  Circular = flag("Circular");
  Domain = item.GetAttributeEnum<ZModulationProcessorDomain>("Domain", ZModulationProcessorDomain::Off);
  SetItemCount(item.HasAttribute("Count") ? item.GetAttribute().GetInt32() : 0);
}

double ZModulationProcessor::GetModulationValue(const ZVoiceInfo& voice, int count) const {
  (void)voice;
  (void)count;
  return 0;
}

void ZModulationProcessor::GetVoiceModulation(const ZVoiceInfo& voice, int blockCount, int offset,
                                              float* modulation, int count) const {
  (void)offset;
  const float m = float(GetModulationValue(voice, blockCount));
  for (int i = 0; i < count; ++i) modulation[i] = m;
}

double ZModulationProcessor::ModulatePosition(double position, double modulation,
                                              ZModulationProcessorDomain::Enum domain, bool circular) {
  double r;
  if (domain == ZModulationProcessorDomain::LinearFrequency) {
    // 20 * 1000^p Hz, moved by m * 10000 Hz, kept within 20..20000 Hz and
    // back: (ln f - ln 20) / ln 1000.
    double f = std::exp(position * 6.907755278982137 + 2.995732273553991) + modulation * 10000;
    if (f > 20000) f = 20000;
    if (!(f >= 20)) f = 20;
    r = std::log(f) * 0.14476482730108395 - 0.4336766652213271;
  } else {
    r = position + modulation;
  }
  if (circular) {
    const double shifted = r + 10;
    r = shifted - std::floor(shifted);
  }
  if (!(r > 0)) return 0;
  return r > 1 ? 1 : r;
}

void ZModulationProcessor::GenerateModulationFloat(const ZVoiceInfo& voice, float* positions, int count) const {
  if (!Enabled) return;
  if (ItemCount <= 0 && !IsAnalogDriftEnabled()) return;
  // The sources' values in chunks on the stack: nothing allocated.
  constexpr int Chunk = 256;
  float modulation[Chunk];
  for (int offset = 0; offset < count; offset += Chunk) {
    const int n = count - offset < Chunk ? count - offset : Chunk;
    GetVoiceModulation(voice, count, offset, modulation, n);
    float* p = positions + offset;
    for (int i = 0; i < n; ++i) p[i] = float(ModulatePosition(p[i], modulation[i], Domain, Circular != 0));
  }
}
