#pragma once
// ZPlugin: the root of every plug-in object (the product plug-in, each
// module of its grid, each band of a multiband plug-in). So far it holds
// what parameters need of it: the list of its own parameters and the
// plug-in flags with the pending-change mark.
#include <atomic>

#include "core/ZEvent.h"
#include "core/ZList.h"

class ZParameterWithGUI;
class ZXmlStore;

class ZPlugin : public ZEventTarget {
public:
  // Bits of the plug-in flags.
  enum : uint16 {
    FlagModularGrid = 1 << 6,
    FlagSubPlugin = 1 << 7,
    FlagReaderWriterLocks = 1 << 8,
    FlagShareWithParent = 1 << 9,
    // The request for one more AnyChangeNotify.
    FlagChangePending = 1 << 10,
  };
  static constexpr uint16 InitialFlags = 0x210;

  ZPlugin() = default;
  ZPlugin(const ZPlugin&) = delete;
  ZPlugin& operator=(const ZPlugin&) = delete;
  ~ZPlugin() override;

  // The plug-in's own parameters in declaration order (borrowed); the order
  // in which Store visits them. Parameters append themselves when they are
  // initialised with this plug-in.
  ZPointerList<ZParameterWithGUI, 0>& GetParameterList() { return mParameters; }
  const ZPointerList<ZParameterWithGUI, 0>& GetParameterList() const { return mParameters; }
  // Main thread (set-up and parameter initialisation); may allocate.
  void AddParameterToList(ZParameterWithGUI& parameter) { mParameters.Add(&parameter); }

  // Saves or loads the parameters (Stored ones, list order) into the
  // store's current item, after the scheme marker "#". The list count is
  // read again after each parameter. Caller holds the state lock; throws
  // what the document layer throws.
  virtual void Store(ZXmlStore& store);
  // Saves or loads one group block: the group, then the following
  // parameters up to the next group that starts a section. In generic
  // mode (the group's GenericGroupStore) each member uses its own
  // GenericGroupStore setting as its generic flag. False (only the scheme
  // marker stored) when the group is not in this plug-in's list.
  virtual bool StoreGroup(ZParameterWithGUI& group, ZXmlStore& store);

  uint16 GetFlags() const { return mFlags.load(std::memory_order_relaxed); }

  // The pending-change mark. Any thread sets it (the audio thread through
  // automation and modulation); the audio thread tests and clears it before
  // processing. Lock-free and allocation-free.
  void SetChangePending() { mFlags.fetch_or(FlagChangePending, std::memory_order_relaxed); }
  bool IsChangePending() const { return (GetFlags() & FlagChangePending) != 0; }
  void ClearChangePending() { mFlags.fetch_and(uint16(~FlagChangePending), std::memory_order_relaxed); }

private:
  ZPointerList<ZParameterWithGUI, 0> mParameters;
  std::atomic<uint16> mFlags{InitialFlags};
};
