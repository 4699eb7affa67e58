#pragma once
// ZModulationProcessor: the per-parameter modulation of a continuous
// parameter, created by ZParameterDoubleBase::EnableModulation through its
// manager and owned by the parameter.
//
// So far it holds the settings the parameter reads (enabled, circular,
// domain, the number of modulation items), stores them, and answers the
// per-block questions of the parameter's block preparation and per-voice
// values. Its items, sources, depth parameters and analog drift come with
// the modulation subsystem; until then it has no sources: the modulation
// of every voice is 0, it is constant across every block, and analog drift
// is never active. The per-block queries are virtual so that the complete
// processor (and tests) can give real modulation.
//
// Threads: the settings and Store belong to the main thread under the
// plug-in's state lock; the per-block queries run on the audio thread and
// allocate nothing, take no lock and throw nothing.
#include <memory>
#include <type_traits>

#include "core/ZString.h"
#include "core/ZTypes.h"

class ZAudioPlugin;
class ZAudioPluginBase;
class ZParameterWithGUI;
class ZXmlStore;
// The voice description the voice processing passes down (plug-in core);
// the processor only hands it on to its sources.
struct ZVoiceInfo;
class ZModulationProcessor;

// How a modulation is added to a parameter position.
struct ZModulationProcessorDomain {
  enum Enum {
    // Added to the position.
    Off = 0,
    // The position stands for 20 * 1000^p Hz; the modulation moves that
    // frequency by m * 10000 Hz within 20..20000 Hz.
    LinearFrequency = 1,
  };
  static constexpr int Count = 2;
  // Keywords in enumerator order, ended by a null entry.
  static constexpr const char* Names[Count + 1] = {"Off", "Linear frequency", nullptr};
};

// The plug-in's modulation sources and the processors that use them.
class ZModulationManager {
public:
  virtual ~ZModulationManager() = default;

  // A new processor for the parameter (plugin may be null). Main thread;
  // allocates.
  virtual std::unique_ptr<ZModulationProcessor> CreateProcessor(ZParameterWithGUI& parameter, ZAudioPlugin* plugin);
};

class ZModulationProcessor {
public:
  // plugin may be null for a parameter without an audio plug-in.
  ZModulationProcessor(ZModulationManager& manager, ZParameterWithGUI& parameter, ZAudioPlugin* plugin)
      : Manager(&manager), Parameter(&parameter), Plugin(plugin) {}
  ZModulationProcessor(const ZModulationProcessor&) = delete;
  ZModulationProcessor& operator=(const ZModulationProcessor&) = delete;
  virtual ~ZModulationProcessor();

  // Registers the processor's own parameters with the plug-in under the
  // section; none yet. Main thread.
  virtual void AddParametersToPlugin(ZAudioPluginBase& plugin, const ZStringT<60>& section);

  // --- Settings ------------------------------------------------------------------

  bool IsEnabled() const { return Enabled != 0; }
  void SetEnabled(bool on) { Enabled = on ? 1 : 0; }
  // Positions wrap into 0..1 instead of being clamped.
  bool IsCircular() const { return Circular != 0; }
  void SetCircular(bool on) { Circular = on ? 1 : 0; }
  ZModulationProcessorDomain::Enum GetDomain() const { return Domain; }
  void SetDomain(ZModulationProcessorDomain::Enum domain) { Domain = domain; }
  // The number of modulation items (never negative).
  int32 GetItemCount() const { return ItemCount; }
  void SetItemCount(int32 count) { ItemCount = count > 0 ? count : 0; }

  // Saves or loads the settings in the store's current item: "Enabled" and
  // "Circular" (int8), "Domain" (by name) and "Count" (int32), each written
  // only when it differs from its default (off, off, "Off", 0), so a
  // processor at its defaults writes nothing. Absent values load as the
  // defaults; a domain name that is no keyword loads as "Off", a negative
  // count as 0.
  virtual void Store(ZXmlStore& store);

  // --- Per block (audio thread) ------------------------------------------------------

  // The plug-in offers analog drift, it is on and its amount is above 1e-8.
  // Without the drift parameter: false.
  virtual bool IsAnalogDriftEnabled() const { return false; }
  // False while analog drift is active; true without items; otherwise true
  // only when every source of every item is constant across a block. With
  // no sources yet: true unless drift is active.
  virtual bool IsConstantAlways() const { return !IsAnalogDriftEnabled(); }
  // The voice's modulation for the current block, in position units. No
  // sources yet: 0.
  virtual double GetModulationValue(const ZVoiceInfo& voice, int count) const;

  // Adds the voice's modulation to count positions in place and wraps
  // (circular) or clamps each into 0..1, through the domain. Nothing when
  // the processor is off, or has no items and no active drift.
  template <class F>
  void GenerateModulation(const ZVoiceInfo& voice, F* positions, int count) const {
    static_assert(std::is_same_v<F, float>, "modulation is generated into float positions");
    GenerateModulationFloat(voice, positions, count);
  }

  // A position moved by a modulation m through the domain, then wrapped
  // into 0..1 when circular ((x + 10) - floor(x + 10): modulations down to
  // -10 wrap) or clamped to 0..1 (NaN gives 0).
  static double ModulatePosition(double position, double modulation, ZModulationProcessorDomain::Enum domain,
                                 bool circular);

  ZModulationManager* GetManager() const { return Manager; }
  ZParameterWithGUI* GetParameter() const { return Parameter; }
  ZAudioPlugin* GetPlugin() const { return Plugin; }

protected:
  // The voice's per-sample modulation for samples offset .. offset + count
  // of a block of blockCount samples. Without per-sample sources every
  // sample gets GetModulationValue of the block.
  virtual void GetVoiceModulation(const ZVoiceInfo& voice, int blockCount, int offset, float* modulation,
                                  int count) const;

private:
  void GenerateModulationFloat(const ZVoiceInfo& voice, float* positions, int count) const;

  ZModulationManager* Manager;
  ZParameterWithGUI* Parameter;
  ZAudioPlugin* Plugin;
  uint8 Enabled = 0;
  uint8 Circular = 0;
  ZModulationProcessorDomain::Enum Domain = ZModulationProcessorDomain::Off;
  int32 ItemCount = 0;
};
