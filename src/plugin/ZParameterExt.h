#pragma once
// Parameter sets: the settings of one signal object (an ADSR generator, an
// envelope, an oscillator) exposed as plug-in parameters.
//  - ZParameterExt, the base of every set: the version tag and host-exposed
//    option that the set hands to the parameters it creates, and the
//    registration of those parameters with the plug-in.
//  - ZParameterMultiHost, the base of sets whose exposed values are not
//    parameter objects of their own: it answers the parameter operations
//    for the value an index selects, and one ZParameterMulti per value
//    forwards its operations here with its index.
// Ratios are the 0..1 form that hosts and the parameter framework use.
//
// Sets are built and registered on the main thread; the indexed operations
// run where the same operations of parameters run (ZParameter.h).
#include "core/ZEvent.h"
#include "core/ZString.h"
#include "core/ZTypes.h"

class ZAudioPluginBase;

class ZParameterExt : public ZEventTarget {
public:
  ZParameterExt() = default;
  ZParameterExt(const ZParameterExt&) = delete;
  ZParameterExt& operator=(const ZParameterExt&) = delete;
  ~ZParameterExt() override;

  // Registers the set's parameters with the plug-in's registry
  // (ZAudioPluginBase::AddParameter, or ZParameterDoubleBase::
  // AddParametersToPlugin for modulated ones), in the set's fixed order,
  // which becomes the order of their host indices.
  virtual void AddParametersToPlugin(ZAudioPluginBase& plugin) = 0;

  // The release number the set's parameters carry; owners set it before
  // the set's Create.
  int32 Version = 0;
  // Non-zero: the set's parameters are counted for the host.
  uint8 HostExposed = 0;
};

class ZParameterMultiHost : public ZParameterExt {
public:
  ~ZParameterMultiHost() override;

  // The parameter kind of every value: 1 (continuous).
  virtual int GetParameterType(int index) {
    (void)index;
    return 1;
  }
  virtual void SetParameterProcessing(int index, double ratio) = 0;
  // Whether anything was set.
  virtual bool SetParameterEdited(int index, double ratio) = 0;
  virtual double GetParameterProcessing(int index) = 0;
  virtual double GetParameterEdited(int index) = 0;
  // Makes the processing side equal to the edited side.
  virtual void InitializeByEdited(int index) = 0;
  // Nothing here.
  virtual void CopyValueToPrevious(int index) { (void)index; }
  virtual ZStringT<60> GetParameterName(int index) = 0;
  // The current edited value as text.
  virtual ZStringT<60> GetParameterValueText(int index) = 0;
  // The text a ratio would show.
  virtual ZStringT<60> GetParameterValueTextFrom01(int index, double ratio) = 0;
  // The ratio a text denotes.
  virtual double ParseParameterValueText(int index, const ZStringT<60>& text) = 0;
};
