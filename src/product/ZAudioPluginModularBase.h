#pragma once
// ZAudioPluginModularBase: the sub-plug-in host as the base of the module
// grid. It keeps the catalogue of module types (ZPluginDescriptor) with
// their look-up by id and alias, the plan generation and latency the grid
// maintains, and the voice interface of a host whose processing plan is
// made of modules: one modular voice is one block of memory holding one
// voice block per plan step, and every voice operation is passed to the
// steps' modules under their locks.
//
// Voice operations run on the audio thread: they only try the modules'
// processing and state locks (a busy one makes the voice stale), allocate
// nothing and throw nothing.
#include <atomic>
#include <new>
#include <type_traits>

#include "core/ZHashMap.h"
#include "core/ZList.h"
#include "plugin/ZVoice.h"
#include "product/ZAudioPluginWithFX.h"
#include "product/ZPluginDescriptor.h"

class ZAudioPluginModularBase : public ZAudioPluginWithFX {
public:
  // Voice blocks start on this boundary relative to the voice's start; the
  // caller's memory must be aligned to it.
  static constexpr int VoiceBlockAlignment = 16;
  // The stages of the grid.
  static constexpr int StageCount = 16;

  // The header of one modular voice; the offset table and the module
  // blocks follow it in the same memory. Block i lies at the table's
  // address plus offset i.
  class ZModularVoiceBase : public ZVoiceData {
  public:
    // Release of every module block.
    void Release() override;
    // Destroys every module block in place; the memory stays the caller's.
    ~ZModularVoiceBase() override;

    int GetGeneration() const { return Value; }
    int GetBlockCount() const { return BlockCount; }
    ZVoiceData* GetBlock(int index) const {
      return reinterpret_cast<ZVoiceData*>(reinterpret_cast<char*>(Offsets) + Offsets[index]);
    }

    int32 BlockCount = 0;
    int32* Offsets = nullptr;
    uint8 Flags = 0;
  };

  using ZStringMap = ZHashMapStringT<ZStringT<60>, ZItemType::Object>;

  explicit ZAudioPluginModularBase(const ZPluginCreateParams& params);
  // The maps, then the descriptors, then (the host part) the slots.
  ~ZAudioPluginModularBase() override;

  // --- Module types ---------------------------------------------------------------

  // Takes the descriptor over, appended in catalogue order.
  void AddPluginDescriptor(ZPluginDescriptor* descriptor);
  int GetPluginDescriptorCount() const { return mDescriptors.GetCount(); }
  ZPluginDescriptor& GetPluginDescriptor(int index) const { return *mDescriptors[index]; }
  // The first descriptor whose display name is id (ignoring case and
  // diacritics), else the first whose name or long name is; null.
  ZPluginDescriptor* GetPluginDescriptorByID_(const ZStringT<60>& id) const;
  // The direct look-up, else the alias chain from id, at most one step
  // per descriptor; a chain that comes back to id gives null.
  ZPluginDescriptor* GetPluginDescriptorByID(const ZStringT<60>& id) const;
  void AddAlias(const ZStringT<60>& from, const ZStringT<60>& to) { mAliases.Add(from, to); }
  // The replacements for ids read from stored single-module documents.
  void AddLegacyAlias(const ZStringT<60>& from, const ZStringT<60>& to) { mLegacyAliases.Add(from, to); }
  // The replacement of id, or null.
  const ZStringT<60>* GetLegacyAlias(const ZStringT<60>& id) const { return mLegacyAliases.Get(id); }

  // --- Plan ----------------------------------------------------------------------------

  // Raised by every plan rebuild; voices of an older generation are stale.
  // Any thread.
  int GetPlanGeneration() const { return mPlanGeneration.load(std::memory_order_acquire); }
  void IncreasePlanGeneration() { mPlanGeneration.fetch_add(1, std::memory_order_acq_rel); }
  // The plan's latency; the audio thread sets it when it switches plans.
  int GetPlanLatency() const { return mPlanLatency.load(std::memory_order_relaxed); }
  void SetPlanLatency(int samples) { mPlanLatency.store(samples, std::memory_order_relaxed); }
  int GetStageCount() const { return mStageCount; }

  // The plan steps: here every slot in list order; the grid overrides both.
  virtual int GetProcessorCount() { return GetSubPluginCount(); }
  virtual ZSubPlugin* GetProcessor(int index) { return &GetSubPlugin(index); }
  // Whether step index takes part in voice; true here.
  virtual bool IsVoiceEnabledForModule(int index, const ZVoiceInfo& info, ZVoiceData* voice) {
    (void)index;
    (void)info;
    (void)voice;
    return true;
  }

  // --- Voices -------------------------------------------------------------------------

  // The size of a modular voice of class V (a ZModularVoiceBase) for the
  // current plan; with a block of that size (aligned to
  // VoiceBlockAlignment), also builds the voice there. A module whose
  // processing lock is busy makes the voice stale, and it and the steps
  // after it get placeholder blocks without owner.
  template <class V>
  int ModularAllocateVoice(ZVoiceData* block);

  // A stale voice (or no step): false, no module called. Otherwise each
  // step's module creates its block when the step is enabled for the
  // voice; true when any did.
  bool CreateVoice(const ZVoiceInfo& info, ZVoiceData* voice) override;
  // Each passed to the modules whose block is active; nothing for a stale
  // voice.
  void ReleaseVoice(const ZVoiceInfo& info, ZVoiceData* voice) override;
  void StopVoice(const ZVoiceInfo& info, ZVoiceData* voice) override;
  void RestartVoice(const ZVoiceInfo& info, ZVoiceData* voice) override;
  void KillVoice(const ZVoiceInfo& info, ZVoiceData* voice) override;
  // The pending change notified, the block's preparation, then every
  // step's module in plan order.
  void ProcessVoicesBefore(int samples) override;

  static constexpr int AlignVoiceSize(int size) {
    return (size + VoiceBlockAlignment - 1) / VoiceBlockAlignment * VoiceBlockAlignment;
  }

private:
  enum class VoiceCall { Release, Stop, Restart, Kill };
  // Builds block i of voice at its offset (module's data or a placeholder);
  // false when the module was busy (the voice is stale then).
  bool ConstructVoiceBlock(ZModularVoiceBase& voice, int index);
  void ForEachActiveBlock(const ZVoiceInfo& info, ZVoiceData* voice, VoiceCall call);
  // The size step index asks for (at least a plain block), aligned.
  int GetVoiceBlockSize(int index);

  ZList<ZPluginDescriptor, 0> mDescriptors;
  ZStringMap mAliases;
  ZStringMap mLegacyAliases;
  std::atomic<int32> mPlanGeneration{0};
  std::atomic<int32> mPlanLatency{0};
  int32 mStageCount = StageCount;
};

template <class V>
int ZAudioPluginModularBase::ModularAllocateVoice(ZVoiceData* block) {
  static_assert(std::is_base_of_v<ZModularVoiceBase, V>);
  const int n = GetProcessorCount();
  const int first = AlignVoiceSize(int(sizeof(V)) + 4 * n);
  int size = first;
  for (int i = 0; i < n; ++i) size += GetVoiceBlockSize(i);
  if (!block) return size;

  V* voice = new (block) V();
  voice->Value = GetPlanGeneration();
  voice->Owner = this;
  voice->BlockCount = n;
  voice->Offsets = reinterpret_cast<int32*>(reinterpret_cast<char*>(voice) + sizeof(V));
  voice->Flags = 0;
  // Offsets count from the table; the table sits right behind the header.
  int offset = first - int(sizeof(V));
  bool building = true;
  for (int i = 0; i < n; ++i) {
    voice->Offsets[i] = offset;
    if (building) building = ConstructVoiceBlock(*voice, i);
    if (!building) new (voice->GetBlock(i)) ZVoiceData();
    offset += GetVoiceBlockSize(i);
  }
  return size;
}
