#pragma once
// ZAudioPluginWithFX: a plug-in that hosts other plug-ins. Each hosted
// module is a complete plug-in object held by a slot (ZSubPlugin); this
// class owns the slot list and passes on to the modules what must reach
// them: set-up, block-size limits, latency reports, sleep on silence and
// the end of the tail, GUI-rate updates, meters, voices, parameters and
// parameter sets, document updates and missing files.
//
// Threads: the slot list changes only on the main thread under the host's
// processing and state locks (the modular host's placement). Set-up and
// structure fan-outs run on the main thread under the state lock,
// ProcessUpdate on the user-interface tick, the meter and report
// operations on the audio thread (no allocation, no lock, nothing thrown).
#include <memory>

#include "core/ZEvent.h"
#include "core/ZList.h"
#include "core/ZString.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterGain.h"
#include "product/ZPluginDescriptor.h"

class ZXmlStore;

class ZAudioPluginWithFX : public ZAudioPlugin {
public:
  // Bits of the host's flag byte.
  enum : uint8 {
    // Hosted modules' parameters are hidden from the host application.
    HostFlagHideSubPluginParameters = 1 << 0,
    // Modules' latency changes are passed on to this plug-in.
    HostFlagForwardLatency = 1 << 1,
    // The slots' meters are offered and fed.
    HostFlagMeters = 1 << 2,
  };

  class ZSubPlugin;

  explicit ZAudioPluginWithFX(const ZPluginCreateParams& params);
  // Deletes every slot (and so every module).
  ~ZAudioPluginWithFX() override;

  // --- The slot list -------------------------------------------------------------

  int GetSubPluginCount() const { return mSubPlugins.GetCount(); }
  ZSubPlugin& GetSubPlugin(int index) const { return *mSubPlugins[index]; }
  // Deletes every slot and empties the list. Main thread, under the locks
  // of the modular host (or before processing starts).
  void DeleteSubPlugins();
  // base, a blank and the smallest number from 1 up that no slot's full
  // name carries (compared ignoring case and diacritics). The number is
  // appended also for the first slot of a type.
  ZStringT<60> GetUniqueSubPluginFullName(const ZStringT<60>& base) const;

  uint8 GetHostFlags() const { return mHostFlags; }
  void SetHostFlag(uint8 flag, bool on) { mHostFlags = on ? uint8(mHostFlags | flag) : uint8(mHostFlags & ~flag); }
  bool HasHostFlag(uint8 flag) const { return (mHostFlags & flag) != 0; }

  // After the slots were set up by Setup_Locked; nothing here.
  virtual void Setup_AfterSubPlugins() {}

  // --- Fan-outs over the modules, in list order ----------------------------------

  void DestroyPlugin() override;
  void GetAudioPluginList(ZPointerList<ZAudioPlugin, 0>& list) override;
  // The base set-up; then each module learns its slot index and the slot
  // sets it up; then Setup_AfterSubPlugins.
  void Setup_Locked() override;
  void DisableNeedReportLatency() override;
  // The base limit, lowered to the smallest host maximum of the modules,
  // at least 1.
  void UpdateMaxBlockSize() override;
  // The largest among the modules whose slots count for sleep on silence;
  // 0 without any. The base value is not consulted.
  int GetSilenceDetectionSamples() override;
  // False as soon as a counting, enabled slot holds a module that is not
  // bypassed and not finished.
  bool IsFinishedReady() override;
  // The base detection; while that leaves sleep on silence available, the
  // counting modules detect theirs, and the first that does not allow it
  // switches it off here.
  void PerformDetectSleepOnSilenceAvailable() override;
  // The base update, then every module's; catches all.
  void ProcessUpdate() override;
  // A module's report of its gain (the smallest sample over the non-null
  // channels, 1.0 without any) to its slot's gain-reduction meter; a
  // module's level (largest magnitude, 0 without any) to its slot's level
  // meter. Nothing without slots or for a module this host does not list.
  // Audio thread.
  void ProcessGainReport(ZAudioPlugin& source, float** channels, int samples, int count) override;
  void ProcessLevelDetectorReport(ZAudioPlugin& source, float** channels, int samples, int count) override;
  void DestroyVoices() override;
  // The base parameters; then per slot its own parameters and the module's
  // under the slot's full name.
  void AddParameters() override;
  bool IsParameterAttached(ZParameter& parameter) override;
  bool DetectAssignable() override;
  void UpdateParameterSetRecursive() override;
  bool UpdateParameterSet() override;
  void LoadUpdate() override;
  void LoadUpdateGUI() override;
  void GetMissingFileList(ZStringList& files) override;
  bool RelocateMissingFiles(ZHashMapStringToString& map, ZProgressWindowOrBar& progress) override;
  void ProcessSpace(int space) override { (void)space; }

private:
  friend class ZSubPlugin;
  // The slot at index, when it holds source; else the slot holding it.
  ZSubPlugin* FindSlotOf(ZAudioPlugin& source) const;

  // Owned; slots add themselves when their construction succeeded and
  // leave when they are destroyed.
  ZPointerList<ZSubPlugin, 0> mSubPlugins;
  uint8 mHostFlags = 0;
};

// One hosted module: it creates and owns the module plug-in, carries the
// slot's names, "Enabled", the renamed flag and six meters, and stores the
// module's settings inside the host's document.
class ZAudioPluginWithFX::ZSubPlugin : public ZEventTarget {
public:
  using Factory = ZPluginDescriptor::Factory;
  using VolumeMeter = ZParameterVolumeSqrT<ZValueVolumeSqr>;
  using GainMeter = ZParameterGainT<ZValueGainCO>;

  // Creates the module with the host's creation parameters, prepares it as
  // the host's sub-plug-in and appends the slot to the host's list, last:
  // when anything throws, the module is deleted and the list stays as it
  // was. Main thread, under the host's locks.
  ZSubPlugin(ZAudioPluginWithFX& host, const ZStringT<60>& id, const ZStringT<60>& fullName,
             const ZStringT<60>& name, Factory factory);
  // Leaves the host's list (when listed), then deletes the module.
  ~ZSubPlugin() override;
  ZSubPlugin(const ZSubPlugin&) = delete;
  ZSubPlugin& operator=(const ZSubPlugin&) = delete;

  // The host's SetupSubPlugin of the module, with its set-up.
  virtual void Setup();
  // The meters to the host under section (not in voice mode, and only
  // with the host's meters on): in, in dB, out, out dB, then gain
  // reduction and level detector when the module has them.
  virtual void AddParameters(ZAudioPluginWithFX& host, const ZStringT<60>& section);
  // True unless the module processes voice by voice.
  virtual bool IsRelevantForSleepOnSilence();
  // Marks the slot renamed and invalidates the host's editor.
  virtual void OnRename();
  void OnRenameHandler(ZOnNotifyParams&) { OnRename(); }

  // "Renamed", then the module's full state in the sub-item
  // "PluginSettings" (removed again when it stays empty). Main thread,
  // under the host's state lock; throws what the document throws.
  void Store(ZXmlStore& store);

  // Peak metering of the module's input, output for one block: "In" gets
  // the square root of the block's peak, "In dB" 20 log10(max(peak,
  // 1e-10)). Nothing with the host's meters off, a null channel array or a
  // null first channel. Audio thread.
  void ProcessMetersSrc(float** channels, int samples, int count);
  void ProcessMetersDst(float** channels, int samples, int count);

  ZAudioPluginWithFX& GetHost() const { return mHost; }
  ZAudioPlugin& GetModule() const { return *mModule; }
  const ZStringT<60>& GetID() const { return mID; }
  void SetID(const ZStringT<60>& id) { mID = id; }
  const ZStringT<60>& GetFullName() const { return mFullName; }
  void SetFullName(const ZStringT<60>& name) { mFullName = name; }
  const ZStringT<60>& GetName() const { return mName; }
  bool IsRenamed() const { return mRenamed; }
  void SetRenamed(bool renamed) { mRenamed = renamed; }

  ZParameterBool Enabled;
  VolumeMeter MeterIn;
  GainMeter MeterInDB;
  VolumeMeter MeterOut;
  GainMeter MeterOutDB;
  GainMeter MeterGainReduction;
  VolumeMeter MeterLevelDetector;

protected:
  ZAudioPluginWithFX& mHost;

private:
  // Deletes the module after it left its parent's MIDI processor.
  struct ModuleDeleter {
    void operator()(ZAudioPlugin* module) const;
  };
  void ProcessMeters(VolumeMeter& linear, GainMeter& decibels, float** channels, int samples, int count);

  std::unique_ptr<ZAudioPlugin, ModuleDeleter> mModule;
  ZStringT<60> mID;
  ZStringT<60> mFullName;
  ZStringT<60> mName;
  bool mRenamed = false;
};
