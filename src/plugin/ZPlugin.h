#pragma once
// ZPlugin: the root of every plug-in object (the product plug-in, each
// module of its grid, each band of a multiband plug-in): its identity, its
// own parameters, its locks, the data it shares with its parent and the
// hooks for storing, presets and the editor.
//
// Locks, always taken in this order when several are needed: the audio
// plug-in's parameter lock, the processing lock, the state lock. The audio
// thread only tries the processing lock. The window lock guards the editor
// window on its own.
#include <atomic>
#include <optional>

#include "core/ZEvent.h"
#include "core/ZList.h"
#include "core/ZLock.h"
#include "core/ZString.h"
#include "core/ZTagSet.h"
#include "gui/presets/ZPresetBase.h"
#include "plugin/ZPluginShared.h"

class ZModule;
class ZParameterWithGUI;
class ZXmlStore;

// What a host-interface dispatcher gives the plug-in it creates.
struct ZPluginCreateParams {
  ZPluginCreateParams() = default;
  // Both texts, and the module registered under name (null when none).
  ZPluginCreateParams(const ZStringT<60>& name, const ZStringT<60>& text);

  ZModule* Module = nullptr;
  // The plug-in's name, which becomes its identifier.
  ZStringT<60> Name;
  ZStringT<60> Text;
};

class ZAudioPlugin;
// The product's plug-in factory, installed by the module at start-up (null
// removes it). Not locked: set before the first plug-in is created.
using ZPluginFactory = ZAudioPlugin* (*)(const ZPluginCreateParams& params);
void ZSetPluginFactory(ZPluginFactory factory);

// An owned lock object: a ZLock, which a hosting plug-in may replace by a
// ZRWLock before the plug-in is used.
class ZPluginLockObject {
public:
  ZPluginLockObject() = default;
  ZPluginLockObject(const ZPluginLockObject&) = delete;
  ZPluginLockObject& operator=(const ZPluginLockObject&) = delete;

  ZSynchronizer& Get() const {
    if (mReaderWriter) return *mReaderWriter;
    return *mLock;
  }
  bool IsReaderWriter() const { return mReaderWriter.has_value(); }
  // The plain lock, or null when a reader/writer lock replaced it.
  ZLock* GetPlain() const { return mReaderWriter ? nullptr : &*mLock; }
  // Replaces the lock by a new ZRWLock. Nobody may hold or wait for the old
  // one.
  void UseReaderWriterLock() {
    mReaderWriter.emplace();
    mLock.reset();
  }

private:
  // Final, so destroying them by their own type is plainly right.
  struct Lock final : ZLock {};
  struct ReaderWriterLock final : ZRWLock {};

  mutable std::optional<Lock> mLock{std::in_place};
  mutable std::optional<ReaderWriterLock> mReaderWriter;
};

// Tries a lock object without waiting and holds it while the guard lives,
// as ZTryLocker does; a plain lock is tried inline, without the virtual
// call (the audio thread tries two of them every block). Never waits,
// allocates or throws.
class ZPluginLockTry {
public:
  // Shared mode (0). self is the calling thread's ZCurrentThreadID(), read
  // once for both locks of a block.
  ZPluginLockTry(const ZPluginLockObject& object, uint32 self) { Try(object, self); }
  ~ZPluginLockTry() {
    if (mPlain)
      mPlain->ExitInline();
    else if (mOther)
      mOther->Exit(0);
  }
  // The same, through a claim on the object's lock (ZPluginLockClaim) where
  // there is one: the claim is confirmed or withdrawn.
  ZPluginLockTry(const ZPluginLockObject& object, uint32 self, class ZPluginLockClaim& claim);
  // The processing lock's try that the claim rides on: where the claim was
  // made, that lock is plain and not the caller's (the claim checked both).
  struct Fence {};
  ZPluginLockTry(const ZPluginLockObject& object, uint32 self, const class ZPluginLockClaim& claim, Fence);
  ZPluginLockTry(const ZPluginLockTry&) = delete;
  ZPluginLockTry& operator=(const ZPluginLockTry&) = delete;
  bool IsHeld() const { return mPlain || mOther; }

private:
  void Try(const ZPluginLockObject& object, uint32 self) {
    if (ZLock* plain = object.GetPlain()) {
      if (plain->TryEnterInline(self)) mPlain = plain;
      return;
    }
    ZSynchronizer& other = object.Get();
    if (other.Enter(false, 0, false)) mOther = &other;
  }

  // The lock held, by its kind; both null when the try failed.
  ZLock* mPlain = nullptr;
  ZSynchronizer* mOther = nullptr;
};

// The audio thread's claim on the state lock (ZLock::Claim), made before
// its processing lock's try, whose locked exchange then orders the state
// lock's try as well: one locked instruction a block where there were two
// (each waits for the stores before it to leave, about 5 ns on Zen 5).
// Made only where both locks are plain, apart, and neither is held by the
// caller already; else the state lock is tried as before. A claim not
// taken by a ZPluginLockTry is withdrawn by Withdraw or the destructor.
// Only after a processing try that held its lock may it be confirmed: one
// that failed may not have made its exchange. Never waits, allocates or
// throws.
class ZPluginLockClaim {
public:
  ZPluginLockClaim(const ZPluginLockObject& state, const ZPluginLockObject& processing, uint32 self) {
    ZLock* claimed = state.GetPlain();
    ZLock* fence = processing.GetPlain();
    if (claimed && fence && claimed != fence && !claimed->IsHeldBy(self) && !fence->IsHeldBy(self)) {
      claimed->Claim(self);
      mLock = claimed;
    }
  }
  ~ZPluginLockClaim() { Withdraw(); }
  ZPluginLockClaim(const ZPluginLockClaim&) = delete;
  ZPluginLockClaim& operator=(const ZPluginLockClaim&) = delete;
  void Withdraw() {
    if (mLock) mLock->WithdrawClaim();
    mLock = nullptr;
  }
  bool IsMade() const { return mLock != nullptr; }
  // The claimed lock, now the caller's to confirm or withdraw; null when
  // there is no claim.
  ZLock* Take() {
    ZLock* claimed = mLock;
    mLock = nullptr;
    return claimed;
  }

private:
  ZLock* mLock = nullptr;
};

inline ZPluginLockTry::ZPluginLockTry(const ZPluginLockObject& object, uint32 self, ZPluginLockClaim& claim) {
  if (ZLock* claimed = claim.Take()) {
    if (claimed == object.GetPlain()) {
      if (claimed->ConfirmClaim(self)) mPlain = claimed;
      return;
    }
    claimed->WithdrawClaim();
  }
  Try(object, self);
}

inline ZPluginLockTry::ZPluginLockTry(const ZPluginLockObject& object, uint32 self, const ZPluginLockClaim& claim,
                                      Fence) {
  if (!claim.IsMade()) {
    Try(object, self);
    return;
  }
  ZLock* plain = object.GetPlain();
  if (plain->TryEnterNotHeld(self)) mPlain = plain;
}

class ZPlugin : public ZPresetBase {
public:
  // Bits of the plug-in flags.
  enum : uint16 {
    // Set by InitializePluginFeatures for a sub-plug-in, with the option
    // OptionSubPluginMark; the multiband base clears it on its bands and
    // master.
    FlagSubPluginMark = 1 << 0,
    FlagModularGrid = 1 << 6,
    FlagSubPlugin = 1 << 7,
    FlagReaderWriterLocks = 1 << 8,
    FlagShareWithParent = 1 << 9,
    // The request for one more AnyChangeNotify.
    FlagChangePending = 1 << 10,
    // Set while PerformStoreAndUpdate runs.
    FlagStoreInProgress = 1 << 11,
    // The sleeping state changed (the audio thread sets it; the editor and
    // the facade read and clear it).
    FlagSleepChange = 1 << 12,
    // The editor asks to be invalidated on the next user-interface update.
    FlagEditorInvalidateRequest = 1 << 13,
  };
  static constexpr uint16 InitialFlags = 0x210;

  // Creates both locks, copies the creation parameters and takes the
  // plug-in name as identifier. Main thread; may allocate.
  explicit ZPlugin(const ZPluginCreateParams& params);
  ZPlugin() : ZPlugin(ZPluginCreateParams()) {}
  ZPlugin(const ZPlugin&) = delete;
  ZPlugin& operator=(const ZPlugin&) = delete;
  ~ZPlugin() override;

  // --- Virtual operations -----------------------------------------------------

  virtual void InitializePlugin() {}
  // Forgets the parameter list (the parameters themselves stay).
  virtual void DestroyPlugin();
  virtual void AnyChangeNotify() {}

  // Saves or loads the parameters (Stored ones, list order) into the
  // store's current item, after the scheme marker "#". The list count is
  // read again after each parameter. Caller holds the state lock; throws
  // what the document layer throws.
  virtual void Store(ZXmlStore& store);
  virtual void StoreCustomPluginBaseSettings(ZXmlStore& store) { Store(store); }
  // Bring the plug-in, and its editor, up to date after a state was loaded.
  virtual void LoadUpdate() = 0;
  virtual void LoadUpdateGUI() = 0;
  virtual void StorePluginSettings(ZXmlStore& store) { Store(store); }
  // Saves or loads one group block: the group, then the following
  // parameters up to the next group that starts a section. In generic
  // mode (the group's GenericGroupStore) each member uses its own
  // GenericGroupStore setting as its generic flag. False (only the scheme
  // marker stored) when the group is not in this plug-in's list.
  virtual bool StoreGroup(ZParameterWithGUI& group, ZXmlStore& store);
  virtual ZStringT<60> GetCurrentPresetName() { return ZStringT<60>(); }
  virtual ZStringT<60> GetPluginNameVisual() { return mVisualName; }
  virtual void InvalidateEditor() {}
  virtual void InitializeEditor() {}

  // --- Identity ---------------------------------------------------------------

  // Sets the identifier and the names derived from it to identifier, and
  // the second text to text.
  void InitializePluginID(const ZStringT<60>& identifier, const ZStringT<60>& text);
  const ZStringT<60>& GetPluginID() const { return mPluginID; }
  const ZStringT<60>& GetPluginName() const { return mPluginName; }
  const ZStringT<60>& GetPluginText() const { return mPluginText; }
  // A further identifier for the short and data names (a module known
  // under another name), and the identifier stored states of older
  // versions may carry.
  void SetFurtherNames(const ZStringT<60>& name) {
    mShortName = name;
    mDataName = name;
  }
  // A further identifier for the identifier other plug-ins compare and the
  // visual name (a module shown under another name); the name stays.
  void SetFurtherID(const ZStringT<60>& identifier) {
    mPluginID = identifier;
    mVisualName = identifier;
  }
  const ZStringT<60>& GetShortName() const { return mShortName; }
  const ZStringT<60>& GetDataName() const { return mDataName; }
  void SetAlternativeID(const ZStringT<60>& identifier) { mAlternativeID = identifier; }
  const ZStringT<60>& GetAlternativeID() const { return mAlternativeID; }
  const ZPluginCreateParams& GetCreateParams() const { return mCreateParams; }
  // Whether this is the sibling product: its creation name holds "Tambrel"
  // in any case.
  bool IsTambrel() const { return mCreateParams.Name.SearchT(ZStringT<60>("Tambrel"), 0) >= 0; }

  // --- Parameters ---------------------------------------------------------------

  // The plug-in's own parameters in declaration order (borrowed); the order
  // in which Store visits them. Parameters append themselves when they are
  // initialised with this plug-in.
  ZPointerList<ZParameterWithGUI, 0>& GetParameterList() { return mParameters; }
  const ZPointerList<ZParameterWithGUI, 0>& GetParameterList() const { return mParameters; }
  // Main thread (set-up and parameter initialisation); may allocate.
  void AddParameterToList(ZParameterWithGUI& parameter) { mParameters.Add(&parameter); }

  // --- Flags ----------------------------------------------------------------------

  uint16 GetFlags() const { return mFlags.load(std::memory_order_relaxed); }
  bool HasFlag(uint16 flag) const { return (GetFlags() & flag) != 0; }
  // Main thread, before the plug-in processes.
  void SetFlag(uint16 flag, bool on) {
    if (on)
      mFlags.fetch_or(flag, std::memory_order_relaxed);
    else
      mFlags.fetch_and(uint16(~flag), std::memory_order_relaxed);
  }

  // The pending-change mark. Any thread sets it (the audio thread through
  // automation and modulation); the audio thread tests and clears it before
  // processing. Lock-free and allocation-free.
  // Written only when not yet set: a read is far cheaper than a locked
  // read-modify-write per parameter per sub-block.
  void SetChangePending() {
    if (!(mFlags.load(std::memory_order_relaxed) & FlagChangePending))
      mFlags.fetch_or(FlagChangePending, std::memory_order_relaxed);
  }
  bool IsChangePending() const { return (GetFlags() & FlagChangePending) != 0; }
  void ClearChangePending() { mFlags.fetch_and(uint16(~FlagChangePending), std::memory_order_relaxed); }

  // --- Shared data and locks -------------------------------------------------

  // The shared record in use: the plug-in's own, or its parent's.
  ZPluginShared& GetShared() const { return *mShared; }
  ZPluginShared& GetOwnShared() { return mOwnShared; }
  // Points the plug-in at another record (a hosting plug-in's), which must
  // outlive it. Main thread, before the plug-in processes.
  void SetShared(ZPluginShared& shared) { mShared = &shared; }

  // Set-up, storing and loading, automation scheduling.
  ZSynchronizer& GetStateLock() const { return mStateLock.Get(); }
  // Held by every processed block; the audio thread only tries it.
  ZSynchronizer& GetProcessingLock() const { return mProcessingLock.Get(); }
  // The two as lock objects, for the audio thread's inline tries.
  const ZPluginLockObject& GetStateLockObject() const { return mStateLock; }
  const ZPluginLockObject& GetProcessingLockObject() const { return mProcessingLock; }
  // The editor window's creation and destruction; the audio thread's meter
  // reports only try it.
  ZLock& GetWindowLock() { return mWindowLock; }
  // Replaces the state and processing locks by reader/writer locks (a
  // hosting plug-in does this before the plug-in is used).
  void UseReaderWriterLocks() {
    mStateLock.UseReaderWriterLock();
    mProcessingLock.UseReaderWriterLock();
  }

  // Threads processing voices under the state lock (Full_ProcessVoice with
  // its reader flag); other users of the state lock may read it. Any thread.
  std::atomic<int32>& GetStateLockReaders() { return mStateLockReaders; }

  ZTagSet<8>& GetTags() { return mTags; }
  // Queued by the set-up; nothing in the product handles it.
  ZEvent<ZOnNotifyParams> OnSetup;

private:
  ZPointerList<ZParameterWithGUI, 0> mParameters;
  std::atomic<uint16> mFlags{InitialFlags};
  ZPluginShared mOwnShared;
  ZPluginLockObject mStateLock;
  ZLock mWindowLock;
  ZPluginLockObject mProcessingLock;
  std::atomic<int32> mStateLockReaders{0};
  ZPluginShared* mShared = &mOwnShared;
  ZPluginCreateParams mCreateParams;
  ZTagSet<8> mTags;
  // Identity: the identifier, four names set with it, and the second text
  // of the creation parameters.
  ZStringT<60> mPluginID;
  ZStringT<60> mPluginName;
  ZStringT<60> mVisualName;
  ZStringT<60> mShortName;
  ZStringT<60> mDataName;
  ZStringT<60> mPluginText;
  ZStringT<60> mAlternativeID;
};
