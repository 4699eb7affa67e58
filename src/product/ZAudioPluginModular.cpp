// The module grid: cells, placement, set-up and the processing plan.
#include "product/ZAudioPluginModular.h"

#include <algorithm>
#include <cmath>

#include "core/ZKeywordResolver.h"
#include "core/ZLock.h"
#include "core/ZStringFormatter.h"
#include "plugin/ZMultiParameter.h"
#include "plugin/ZParameterBool.h"

// A name the resolver doesn't know falls back to NoteOnVelocity, so bad or empty stored text
// yields a valid value instead of an error. The resolver is static: built on the first call and
// shared by later ones.
ZVelocityOffBy::Enum ZVelocityOffBy::ParseString(const ZStringT<60>& text) {
  static ZKeywordResolver<Count, 2, int> resolver(Names);
  const int index = resolver.Get(text);
  return index < 0 || index >= Count ? NoteOnVelocity : Enum(index);
}

// Modules' parameters are kept from the host application; loads take the
// root's update lock before its processing and state locks.
ZAudioPluginModular::ZAudioPluginModular(const ZPluginCreateParams& params) : ZAudioPluginModularBase(params) {
  SetHostFlag(HostFlagHideSubPluginParameters, true);
  SetFlag(FlagModularGrid, true);
  // Gives the grid its cells before anything asks for one; GetCell checks a position against the
  // lane and stage counts, not against the list's length.
  ResizeGrid();
  OnLoadMessages.Add(this, &ZAudioPluginModular::ShowLoadMessages);
}

// The slots go first: their handlers are bound to this object.
ZAudioPluginModular::~ZAudioPluginModular() { ClearPluginsUnsafe(); }

// Lanes are tracked as bits of a uint64 and in tables of 64 entries, so the count is held to
// 1..64: 0 becomes 1, 100 becomes 64. The temporary buffers follow in Setup_Locked, not here.
void ZAudioPluginModular::SetLaneCount(int count) {
  mLaneCount = count < 1 ? 1 : (count > 64 ? 64 : count);
  ResizeGrid();
}

// The grid is one flat list, lane after lane: cell = lane * StageCount + stage. Fewer lanes
// therefore cut cells off the end and the remaining ones keep their index. Modules in the cut
// lanes are deleted.
void ZAudioPluginModular::ResizeGrid() {
  const int cells = mLaneCount * StageCount;
  for (int i = cells; i < mGrid.GetCount(); ++i) {
    if (!mGrid[i]) continue;
    // Steps hold a reference to their slot, so the plan goes before the slot does.
    ClearPlan();
    delete mGrid[i];
  }
  while (mGrid.GetCount() > cells) mGrid.Delete(mGrid.GetCount() - 1, 0, 1);
  while (mGrid.GetCount() < cells) mGrid.Add(static_cast<ZModularSubPlugin*>(nullptr));
  while (mOutputSettings.GetCount() < mLaneCount) mOutputSettings.Add(OutputSettings{});
  if (mOutputSettings.GetCount() > mLaneCount) mOutputSettings.SetCountZeroIfChanged(mLaneCount);
}

// Null means either an empty cell or a position outside the grid; callers need just one test.
ZAudioPluginModular::ZModularSubPlugin* ZAudioPluginModular::GetCell(int lane, int stage) const {
  if (lane < 0 || lane >= mLaneCount || stage < 0 || stage >= StageCount) return nullptr;
  return mGrid[lane * StageCount + stage];
}

// The index counts steps of the current plan, not cells or sub-plugins, and isn't range checked.
// The pointer is good only while the slot exists.
ZAudioPluginWithFX::ZSubPlugin* ZAudioPluginModular::GetProcessor(int index) { return &mSteps[index]->Slot; }

ZAudioPlugin& ZAudioPluginModular::GetRoot() {
  ZAudioPlugin* root = this;
  while (root->GetParentPlugin()) root = root->GetParentPlugin();
  return *root;
}

// Drops steps, mix and pass-through marks together, as they describe one routing. The plan
// generation is not raised here; ForgetSlot and PutPlugin do that after the call.
void ZAudioPluginModular::ClearPlan() {
  mSteps.Clear(0, 1);
  mMix.Clear(0, 1);
  for (int l = 0; l < mLanePassThrough.GetCount(); ++l) mLanePassThrough[l] = 0;
}

// Takes no lock itself, so the caller must see to it that nothing is processing. The order
// matters: the steps refer to the slots, and the cells point to them until they are set to null.
void ZAudioPluginModular::ClearPluginsUnsafe() {
  ClearPlan();
  DeleteSubPlugins();
  for (int i = 0; i < mGrid.GetCount(); ++i) mGrid[i] = nullptr;
}

// Takes a slot out of the grid without deleting it. If a step uses it the whole plan is dropped,
// since later steps read buffers that earlier ones write; a slot that isn't planned leaves the
// plan running.
void ZAudioPluginModular::ForgetSlot(ZModularSubPlugin& slot) {
  for (int i = 0; i < mGrid.GetCount(); ++i)
    if (mGrid[i] == &slot) mGrid[i] = nullptr;
  bool planned = false;
  for (Processor* step : mSteps) planned = planned || &step->Slot == &slot;
  if (!planned) return;
  ClearPlan();
  IncreasePlanGeneration();
}

void ZAudioPluginModular::DestroyPlugin() {
  ZAudioPluginModularBase::DestroyPlugin();
  ClearPluginsUnsafe();
}

// Compares full names in sub-plugin order, and the first match wins. A missing id throws, so
// callers need no null test but must be ready for the exception.
ZAudioPluginModular::ZModularSubPlugin& ZAudioPluginModular::GetPluginByID(const ZStringT<60>& id) const {
  for (int i = 0; i < GetSubPluginCount(); ++i)
    if (GetSubPlugin(i).GetFullName().Compare(id) == 0) return static_cast<ZModularSubPlugin&>(GetSubPlugin(i));
  throw ZException("Modular", ZStringT<60>::Format("Module with id {0} has not been found.").arg(id));
}

// Position x is the lane and y the stage; a bad position throws before any lock is taken or any
// state changes. A module already in the cell is replaced. With notify false no plan is built on
// success and no after-change event is sent: both are left to the caller, which suits placing
// several modules in a row.
ZAudioPluginModular::ZModularSubPlugin& ZAudioPluginModular::PutPlugin(const ZVector2DT<int>& position,
                                                                       ZPluginDescriptor& descriptor, bool notify) {
  const int lane = position.x;
  const int stage = position.y;
  if (lane < 0 || lane >= mLaneCount || stage < 0 || stage >= StageCount)
    throw ZException("Modular",
                     ZStringT<60>::Format("Module position ({0}, {1}) lies outside the grid.").arg(lane).arg(stage));
  ZAudioPlugin& root = GetRoot();
  // Undo recording and the host's automation stay off for the whole
  // placement and come back on every way out.
  struct Restore {
    ZAudioPlugin& Root;
    bool Undo;
    ~Restore() {
      Root.LowerSendSuppression();
      if (Undo) Root.SetUndoEnabled(true);
    }
  };
  bool undo = false;
  if (notify && root.IsUndoEnabled()) {
    // Stored before recording is turned off and before the grid changes, so the undo step holds
    // the state without the new module.
    root.UndoStoreSettings(0);
    root.SetUndoEnabled(false);
    undo = true;
  }
  root.RaiseSendSuppression();
  // Declared before the lockers and so destroyed after them: sending and undo come back once these
  // locks are released, also when an exception leaves the method.
  Restore restore{root, undo};
  // Lock order is main, parameter, processing, state. ProcessGrid takes main, processing and state
  // in the same sequence; another order could deadlock.
  ZLockerT<1> main(root.GetMainLock(), true, 1);
  ZLockerT<1> update(&root.GetParameterLock(), true, 1);
  ZLockerT<1> processing(root.GetProcessingLock(), true, 1);
  ZLockerT<1> state(root.GetStateLock(), true, 1);
  if (notify) OnParameterSetChange.ExecuteImmediately(ZOnNotifyParams());

  // A reference into the grid, so clearing and setting it below changes the grid itself.
  ZModularSubPlugin*& cell = mGrid[lane * StageCount + stage];
  if (cell) {
    // The plan and the parameter registry point into the old slot: both
    // let go of it first.
    if (!notify) OnParameterSetChange.ExecuteImmediately(ZOnNotifyParams());
    ClearPlan();
    IncreasePlanGeneration();
    delete cell;
    cell = nullptr;
  }
  ZModularSubPlugin* slot = nullptr;
  try {
    slot = new ZModularSubPlugin(*this, descriptor, GetUniqueSubPluginFullName(descriptor.LongName));
  } catch (...) {
    // The old module is already gone by now. The plan is rebuilt around the empty cell so that the
    // other modules keep playing, then the error goes on to the caller.
    ProcessGrid(false);
    throw;
  }
  // Entered only once construction has succeeded, so the grid doesn't see a half-built slot.
  cell = slot;
  if (notify) {
    OnParameterSetChangeAfter.ExecuteImmediately(ZOnNotifyParams());
    // Comes after the cell is filled, as the plan is built from the grid's cells.
    ProcessGridAndUpdate();
    root.PerformDetectSleepOnSilenceAvailable();
    if (HasOption(OptionVoiceMode)) root.Setup();
  }
  return *slot;
}

void ZAudioPluginModular::ProcessGridAndUpdate() {
  // Read before the rebuild because BuildPlan overwrites the told value. With 64 told and 192
  // planned, the comparison at the end sees 64 against 192 and sends the event; read later, both
  // would be 192.
  const int latency = mToldPlanLatency.load(std::memory_order_relaxed);
  // In voice mode the root's processing and state locks guard the grid, otherwise its own;
  // ProcessGrid and UpdateLatencyCompensation choose the same way.
  ZAudioPlugin& owner = HasOption(OptionVoiceMode) ? GetRoot() : *this;
  {
    ZLockerT<1> processing(owner.GetProcessingLock(), true, 1);
    ZLockerT<1> state(owner.GetStateLock(), true, 1);
    ProcessGrid(true);
  }
  mToldPlanLatency.store(GetPlanLatency(), std::memory_order_relaxed);
  if (latency != GetPlanLatency()) OnLatencyChange.ExecuteImmediately(ZOnNotifyParams());
}

// A check without locks: true after FollowSwitches met a switch the plan doesn't cover, or while
// the plan's latency differs from the one last told.
bool ZAudioPluginModular::IsLatencyUpdateDue() {
  return mSwitchesUnplanned.load(std::memory_order_relaxed) ||
         GetPlanLatency() != mToldPlanLatency.load(std::memory_order_relaxed);
}

// False means the processing lock was not obtained or a rebuild threw a ZException; in both cases
// no latency event is sent and the caller may try again later.
bool ZAudioPluginModular::UpdateLatencyCompensation() {
  ZAudioPlugin& owner = HasOption(OptionVoiceMode) ? GetRoot() : *this;
  ZSynchronizer& lock = owner.GetProcessingLock();
  if (!lock.Enter(false, 1, false)) return false;
  bool ok = true;
  try {
    ZLockerT<1> state(owner.GetStateLock(), true, 1);
    // A rebuild clears the compensation's delay lines: only when the plan
    // no longer fits, never for a report alone.
    bool stale = ((GetSwitches() ^ mPlanSwitches) & ~mSwitchedSlots) != 0 || IsRepairDue() ||
                 (HasOption(OptionVoiceMode) ? 0 : GetSwitchedSlots()) != mSwitchedSlots;
    // Compares each module's latency now with the one its step was built with, using the same
    // floor of 0 as BuildSteps; without the floor, a module reporting a negative value would force
    // a rebuild on each call. With compensation off the built values are 0 and there is nothing to
    // compare.
    for (int i = 0; i < mSteps.GetCount() && !stale && mLatencyCompensation; ++i)
      stale = std::max(0, mSteps[i]->Slot.GetModule().GetFull_Latency()) != mSteps[i]->BuiltLatency;
    if (stale) ProcessGrid(false);
  } catch (const ZException&) {
    ok = false;
  }
  // Released before the event below, so its handlers don't run under the lock entered here.
  lock.Exit(1);
  const int latency = GetPlanLatency();
  if (ok && mToldPlanLatency.exchange(latency, std::memory_order_relaxed) != latency)
    OnLatencyChange.ExecuteImmediately(ZOnNotifyParams());
  return ok;
}

// The buffers must exist before the plan, because its steps store pointers into them and
// ProcessGrid returns at once while they are empty.
void ZAudioPluginModular::Setup_Locked() {
  ZAudioPluginModularBase::Setup_Locked();
  InitFeedback();
  const int channels = std::max(2, GetChannelCount());
  const int perBus = std::max(2, GetBusStride());
  // With a floor of 1024 samples, moving between block sizes of, say, 64 and 512 leaves the
  // buffers, and with them the plan's pointers, as they are.
  const int length = std::max(1024, GetMaxBlockSize());
  mTempBuffers.Allocate(mLaneCount, channels, perBus, length);
  if (mScratch.GetCount() < length) mScratch.SetCountZeroIfChanged(length);
  mLanePassThrough.SetCountZeroIfChanged(mLaneCount);
  mSwitchSounded = false;
  if (ZPluginFeedbackState* feedback = GetShared().Feedback.get()) {
    for (auto& channel : feedback->Channels) {
      channel.Reserve(length, channels);
      // Zero counts mark the carried-over samples as gone, so audio from before the set-up isn't
      // fed back after it.
      channel.Count = 0;
      channel.ChannelCount = 0;
    }
  }
  // Passes false because true would start another set-up from within this one. If ProcessGrid
  // itself started the set-up, its depth counter makes this call return at once.
  ProcessGrid(false);
  // The base set-up sized the latency lines before the plan was built for
  // the new rate: they follow the plan's latency (kept where it stands).
  InitLatencyDependentSubSystems();
}

void ZAudioPluginModular::ProcessUpdate() {
  ZGuard("ZAudioPluginModular::ProcessUpdate", [this] { ZAudioPlugin::ProcessUpdate(); });
}

// Asks only modules that have a step; one that is switched off or whose output nobody needs adds
// no files.
void ZAudioPluginModular::GetRequiredFileList(ZStringList& files) {
  for (Processor* step : mSteps) step->Slot.GetModule().GetRequiredFileList(files);
}

// --- Temporary buffers -------------------------------------------------------------------

void ZAudioPluginModular::ZTempBuffers::Allocate(int lanes, int channels, int channelsPerBus, int length) {
  // Lanes never overlap, whatever the bus layout.
  const int stride = std::max(channels, channelsPerBus);
  // The generation tells ProcessGrid that buffer pointers may have changed. Here it rises when
  // entries are dropped or lanes move to other indexes: going from 4 lanes to 2 at stride 2 cuts 8
  // entries to 4.
  if (lanes * stride < mEntries.GetCount() || stride != mStride) ++mGeneration;
  mEntries.SetCount(lanes * stride, 1);
  mStride = stride;
  mLength = length;
  for (int l = 0; l < lanes; ++l) {
    for (int c = 0; c < stride; ++c) {
      Entry& entry = *mEntries[l * stride + c];
      for (auto& buffer : entry.Buffers) {
        // Entries past the channel count exist only to keep the stride. With 2 channels and a bus
        // stride of 6, entries 2 to 5 of each lane hold empty buffers.
        if (c >= channels) {
          if (buffer.GetCount() != 0) ++mGeneration;
          buffer.SetCountZeroIfChanged(0);
        } else if (buffer.GetCount() < length) {
          // Buffers only grow: a shorter length leaves them in place and their pointers valid.
          ++mGeneration;
          int capacity = length;
          // Capacity is rounded up to a power of two, 1500 samples to 2048, while 1024 stays 1024.
          // Lengths 1 and 2 are taken as they are.
          if (length >= 3) {
            capacity = 1;
            while (capacity < length) capacity *= 2;
          }
          buffer.AllocateUp(capacity);
          buffer.SetCountZeroIfChanged(length);
        }
      }
    }
  }
}

// --- Plan --------------------------------------------------------------------------------------

ZAudioPluginModular::Processor::~Processor() = default;

// Gives each lane one delay line per buffer, so a lane left without buffers gets none. Clearing
// keeps samples of an earlier signal from sounding in the new plan.
void ZAudioPluginModular::LatencyCompensation::Prepare() {
  for (Lane* lane : Lanes) {
    lane->Lines.SetCount(lane->Buffers.GetCount(), 1);
    for (ZDelay<float>* line : lane->Lines) {
      line->SetCountNoInterpolation(lane->Delay);
      line->Clear();
    }
  }
}

// Does nothing before the first set-up has made buffers, nor when called from within a rebuild.
// With update true the modules and then the whole plug-in are set up as well.
void ZAudioPluginModular::ProcessGrid(bool update) {
  if (mTempBuffers.IsEmpty() || mRebuildDepth > 0) return;
  ++mRebuildDepth;
  // Lowers the depth on every way out, exceptions included; a count left above 0 would block all
  // later rebuilds.
  struct Depth {
    int32& Value;
    ~Depth() { Value = Value > 0 ? Value - 1 : 0; }
  } depth{mRebuildDepth};
  ZAudioPlugin& owner = HasOption(OptionVoiceMode) ? GetRoot() : *this;
  ZLockerT<1> main(GetMainLock(), true, 1);
  ZLockerT<1> processing(owner.GetProcessingLock(), true, 1);
  ZLockerT<1> state(owner.GetStateLock(), true, 1);
  BuildPlan(update);
  if (update) {
    const int buffers = mTempBuffers.GetGeneration();
    Setup();
    // The set-up may have moved the buffers the plan points into.
    if (buffers != mTempBuffers.GetGeneration()) BuildPlan(false);
  }
  UpdateModularStructures();
}

namespace {
// The lane must lie in 0..63, as shifting a uint64 by 64 or more is undefined; SetLaneCount keeps
// to that.
constexpr uint64 GridLaneBit(int lane) { return uint64(1) << lane; }
}  // namespace

// Hands the slot's MIDI settings to its module. Switching MIDI off leaves the module's channel
// mask and key range as they were; they are written again when a plan is built with it on.
void ZAudioPluginModular::ApplyMIDIInput(ZModularSubPlugin& slot) {
  ZAudioPlugin& module = slot.GetModule();
  if (!slot.MIDIInputEnabled) {
    module.SetMIDIEnabled(false);
    return;
  }
  // A stored channel outside 1..16 listens to every channel rather than
  // shifting past the mask.
  const int channel = slot.MIDIChannel;
  // One bit per channel, counted from 0: channel 3 gives 1 << 2 = 4, and channel 0 opens all bits.
  module.SetChannelMask(channel >= 1 && channel <= 16 ? uint32(1) << (channel - 1) : 0xFFFFFFFFu);
  // Held to 0..127 so that the casts to int8 can't wrap to negative notes.
  const int lowest = std::clamp(slot.NoteMin, 0, 127);
  const int highest = std::clamp(slot.NoteMax, 0, 127);
  module.SetKeyRange(int8(lowest), int8(highest));
  module.SetMIDIEnabled(true);
}

// Bit i stands for sub-plugin i, in sub-plugin order and not by cell. Sub-plugins from index 64 on
// have no bit, so a change of their switch doesn't show here.
uint64 ZAudioPluginModular::GetSwitches() const {
  uint64 bits = 0;
  const int n = std::min(GetSubPluginCount(), 64);
  for (int i = 0; i < n; ++i)
    if (static_cast<const ZModularSubPlugin&>(GetSubPlugin(i)).Enabled.IsOn()) bits |= uint64(1) << i;
  return bits;
}

// Finds the slots whose switch is bound to a multi-parameter of the root or of this grid. These
// get a step even while off and are crossfaded instead of replanned. At most MaxSwitched are
// taken, first come in sub-plugin order; a bound slot past that is planned like an unbound one.
uint64 ZAudioPluginModular::GetSwitchedSlots() {
  ZAudioPlugin& root = GetRoot();
  uint64 bits = 0;
  int count = 0;
  const int n = std::min(GetSubPluginCount(), 64);
  for (int i = 0; i < n && count < MaxSwitched; ++i) {
    const auto& slot = static_cast<const ZModularSubPlugin&>(GetSubPlugin(i));
    bool bound = false;
    for (ZAudioPlugin* owner : {&root, static_cast<ZAudioPlugin*>(this)}) {
      for (ZMultiParameter* multi : owner->GetMultiParameters()) bound = bound || multi->IsBound(slot.Enabled);
      // When this grid is the root, the list names it twice; one pass is enough.
      if (owner == this) break;
    }
    if (!bound) continue;
    bits |= uint64(1) << i;
    ++count;
  }
  return bits;
}

void ZAudioPluginModular::FollowSwitches() {
  // Say the plan was built with switches 0101 and they now read 0111. The XOR leaves 0010; if that
  // slot is a switched one the mask removes it and the plan still fits, otherwise a rebuild is
  // due. This only raises the mark; UpdateLatencyCompensation does the rebuild.
  if (((GetSwitches() ^ mPlanSwitches) & ~mSwitchedSlots) != 0 || IsRepairDue()) [[unlikely]]
    mSwitchesUnplanned.store(true, std::memory_order_relaxed);
}

// A switched step's delays depend on how its switch stood against that of the step feeding it. If
// that relation has changed, the plan no longer fits even though each switch alone is covered.
bool ZAudioPluginModular::IsRepairDue() const {
  if (mSwitchedSlots == 0) [[likely]]
    return false;
  for (const Processor* step : mSteps)
    if (step->Switched && !step->IsPairedAsBuilt()) return true;
  return false;
}

// Compares relations, not positions. Built with one on and the other off, flipping both keeps the
// pair unequal and the plan good; with both on, the stored 0 meets an equal pair and the result is
// false. Inputs without a switched writer hold null and are skipped.
bool ZAudioPluginModular::Processor::IsPairedAsBuilt() const {
  const bool on = Slot.Enabled.IsOn();
  for (int k = 0; k < SwitchSource.GetCount(); ++k)
    if (const Processor* source = SwitchSource[k])
      if ((source->Slot.Enabled.IsOn() == on) != (SwitchAgree[k] != 0)) return false;
  return true;
}

void ZAudioPluginModular::BuildPlan(bool update) {
  // The switch crossfade's length follows the rate; a new plan starts with
  // every switched step at rest where its switch stands.
  mSwitchLength = std::max(1, int(std::lround(0.05 * GetProcessingSampleRate())));
  // Voice mode has no switched slots, so there each change of a tracked switch calls for a new
  // plan.
  mSwitchedSlots = HasOption(OptionVoiceMode) ? 0 : GetSwitchedSlots();
  // Pairs of alternatives show in a first build; a second plans them as
  // such. Should one not settle, every pair is planned in series.
  for (int i = 0; i < GetSubPluginCount(); ++i) static_cast<ZModularSubPlugin&>(GetSubPlugin(i)).PlanAlternative = 0;
  // Only the first build passes update on, so the modules are set up once however often the steps
  // are built again.
  bool again = BuildSteps(update, mSwitchedSlots, true);
  // At most three more builds with pairing. Each may mark or unmark alternatives, which changes
  // the latencies the next one sees; the limit keeps marks that go back and forth from looping
  // forever.
  for (int k = 0; k < 3 && again; ++k) again = BuildSteps(false, mSwitchedSlots, true);
  if (again) {
    for (int i = 0; i < GetSubPluginCount(); ++i)
      static_cast<ZModularSubPlugin&>(GetSubPlugin(i)).PlanAlternative = 0;
    BuildSteps(false, mSwitchedSlots, false);
  }
  mToldPlanLatency.store(GetPlanLatency(), std::memory_order_relaxed);
  mSwitchesUnplanned.store(false, std::memory_order_relaxed);
}

// Works out which lanes are needed, makes a step for each useful module stage by stage, aligns
// latencies after each stage and finally routes lanes to the outputs. Returns true when marks for
// alternatives changed, so the plan just built is not final. Modules are set up only with update
// true.
bool ZAudioPluginModular::BuildSteps(bool update, uint64 switched, bool pair) {
  constexpr int S = StageCount;
  const int L = mLaneCount;
  const int C = GetChannelCount();
  // Two index schemes meet below: step tables use input or output * B + channel, temporary buffers
  // use lane * P + channel. With B = 2, channel 0 of a step's second input is entry 2.
  const int B = std::max(2, GetBusStride());
  const int P = mTempBuffers.GetStride();
  const int I = GetInputBusCount();
  const int O = std::max(1, GetOutputBusCount());

  mSteps.Clear(0, 1);
  mMix.Clear(0, 1);
  mVoiceLineCount = 0;
  mLanePassThrough.SetCountZeroIfChanged(L);
  for (int l = 0; l < L; ++l) mLanePassThrough[l] = 0;
  mOutputLanes.SetCountZeroIfChanged(0);

  bool anyActive = false;
  mPlanSwitches = 0;
  for (int i = 0; i < GetSubPluginCount(); ++i) {
    auto& slot = static_cast<ZModularSubPlugin&>(GetSubPlugin(i));
    const uint64 bit = i < 64 ? uint64(1) << i : 0;
    // A switched slot is planned even while off, so that turning it on needs only a fade.
    // mPlanSwitches still records how the switch really stands.
    slot.PlanEnabled = (switched & bit) || slot.Enabled.IsOn() ? 1 : 0;
    slot.PlanSwitched = (switched & bit) ? 1 : 0;
    if (slot.Enabled.IsOn()) mPlanSwitches |= bit;
    anyActive = anyActive || slot.PlanEnabled;
  }
  // With no module to run, each lane is marked to pass its input through at zero latency.
  if (!anyActive) {
    for (int l = 0; l < L; ++l) mLanePassThrough[l] = 1;
    SetPlanLatency(0);
    mClearBeforeMix = 0;
    IncreasePlanGeneration();
    return false;
  }

  // Index s stands for the lanes as they enter stage s, and needed[S] for those leaving the last
  // stage.
  uint64 needed[S + 1] = {};
  uint64 stolen[S + 1] = {};
  uint64 written[S + 1] = {};
  uint64 outputLanes = 0;
  for (int l = 0; l < L; ++l)
    if (mOutputSettings[l].Enabled) outputLanes |= GridLaneBit(l);
  needed[S] = outputLanes;

  // Walks from the outputs back, so a module counts only if a later reader needs what it writes.
  // With only lane 0 enabled at the output and a last-stage module reading lanes 0 and 1 into it,
  // needed becomes 11 before that stage, which keeps a generator on lane 1 alive. An empty or
  // unplanned cell just hands its lane's need on.
  auto backward = [&] {
    for (int s = S - 1; s >= 0; --s) {
      uint64 n = 0, st = 0, w = 0;
      for (int l = 0; l < L; ++l) {
        ZModularSubPlugin* m = GetCell(l, s);
        if (m && m->PlanEnabled) {
          m->Initialize(l);
          if (m->OutputMask & needed[s + 1]) {
            n |= m->InputMask;
            st |= m->StolenInputMask;
            w |= m->OutputMask;
          }
        } else {
          n |= GridLaneBit(l) & needed[s + 1];
        }
      }
      needed[s] = n;
      stolen[s] = st;
      written[s] = w;
    }
  };
  backward();

  if (I < 1) {
    // Without host input a lane carries a signal only once a generator
    // or a module fed by one wrote it.
    uint64 avail = 0;
    for (int s = 0; s < S; ++s) {
      uint64 next = avail;
      for (int l = 0; l < L; ++l) {
        ZModularSubPlugin* m = GetCell(l, s);
        if (!m || !m->PlanEnabled) continue;
        m->Initialize(l);
        // All input lanes must carry a signal. A module without input lanes passes only if its
        // descriptor has no inputs, which makes it a generator.
        const bool fed = (m->InputMask & ~avail) == 0 && (m->InputMask != 0 || m->DescriptorInputCount == 0);
        if (fed) {
          next |= m->OutputMask;
        } else {
          // An unfed module leaves the plan and its output lanes count as silent, so modules after
          // it that rely on them drop out in turn.
          next &= ~m->OutputMask;
          m->PlanEnabled = 0;
        }
      }
      needed[s + 1] &= next;
      avail = next;
    }
    // Repeated because dropping modules changes what is needed before them.
    backward();
  }

  // Working tables: -1 = the lane carries the host input.
  int source[64];
  // Each channel of a lane has two buffers, and the selector names the one holding the current
  // signal. A stage writes into the other one and the selector flips after the stage, so modules
  // side by side all read what came before them, whatever their order.
  uint8 selector[64] = {};
  uint8 read[64] = {};
  bool produced[64] = {};
  Processor* producer[64] = {};
  int producerOutput[64] = {};
  int producerIndex[64] = {};
  // The last step (index) that reads the host input, directly or through a
  // compensation copying it: a step after it may write into the host
  // outputs even when they share memory with the inputs.
  int lastHostReader = -1;
  // Per lane: the switched step (and its output) that wrote it last, while
  // neither a module nor a compensation delay came since.
  Processor* switchedWriter[64] = {};
  int switchedWriterOutput[64] = {};
  // Per lane: whether a step read what the last stage writing it left.
  bool readSince[64] = {};
  bool again = false;
  for (int l = 0; l < L; ++l) source[l] = -1;
  int total = 0;

  for (int s = 0; s < S; ++s) {
    // Changes are collected in copies and applied after the stage, for the same reason: a module
    // must not see a neighbour's output as its input.
    int nextSource[64] = {};
    bool nextProduced[64] = {};
    int stageLatency[64] = {};
    for (int l = 0; l < L; ++l) {
      nextSource[l] = source[l];
      nextProduced[l] = produced[l];
    }
    int maxLatency = 0;
    // Counted afresh from the steps really made, since modules without a needed input are skipped
    // below.
    written[s] = 0;
    for (int l = 0; l < L; ++l) {
      ZModularSubPlugin* m = GetCell(l, s);
      if (!m || !m->PlanEnabled || !(m->OutputMask & needed[s + 1])) continue;
      const uint64 inMask = m->InputMask & needed[s];
      if (inMask == 0 && m->DescriptorInputCount != 0) continue;
      written[s] |= m->OutputMask;
      auto* step = mSteps.Add(new Processor(*this, *m));
      const int stepIndex = mSteps.GetCount() - 1;
      // Set up before the latency is read, as the set-up may change it.
      if (update) m->Setup();
      const int latency = mLatencyCompensation ? std::max(0, m->GetModule().GetFull_Latency()) : 0;
      // Kept so that UpdateLatencyCompensation can tell when the module's latency has moved away
      // from the plan.
      step->BuiltLatency = latency;
      step->AlternativeSource = m->PlanSwitched && m->PlanAlternative ? 1 : 0;
      // What the stage counts: an earlier alternative none, a later one the
      // longer of the two (below).
      int counted = step->AlternativeSource ? 0 : latency;
      // Per input, how late what it reads comes against the stage's start.
      ZStaticList<int32, 6> inputLate;

      step->InputCount = m->InputCount;
      step->InputPointers.SetCountZeroIfChanged(m->InputCount * B);
      step->InputHost.SetCountZeroIfChanged(m->InputCount * B);
      step->InputSlots.SetCountZeroIfChanged(m->InputCount);
      step->InputSelectors.SetCountZeroIfChanged(m->InputCount);
      int previous = l;
      ZStaticList<int32, 6> inputLanes;
      for (int k = 0; k < m->InputCount; ++k) {
        int lane = m->InputLanes[k];
        // An input without a valid lane reads the module's own lane; the second input of a
        // two-input module instead repeats the lane of the first.
        if (lane < 0 || lane >= L) lane = (k > 0 && m->DescriptorInputCount == 2) ? previous : l;
        previous = lane;
        inputLanes.Add(lane);
        inputLate.Add(0);
        if (m->PlanSwitched) {
          Processor* writer = source[lane] >= 0 ? switchedWriter[lane] : nullptr;
          const bool agree = writer && writer->Slot.Enabled.IsOn() == m->Enabled.IsOn();
          step->SwitchSource.Add(writer);
          step->SwitchSourceOutput.Add(switchedWriterOutput[lane]);
          step->SwitchAgree.Add(agree ? 1 : 0);
          if (writer && !agree && IsAlternativeLane(*m, l, s, lane, writer, readSince[lane])) {
            // Two switched modules in series with one on and one off are counted by the longer
            // latency, not the sum. With 100 samples in the earlier and 300 in the later, the
            // earlier stage counts 0, this input comes 100 late and the stage counts max(300, 100)
            // = 300 instead of 400 in all. Taken is set so that only one later step claims the
            // earlier one.
            if (writer->AlternativeSource && !writer->AlternativeTaken) {
              writer->AlternativeTaken = 1;
              inputLate[k] = writer->BuiltLatency;
              counted = std::max(counted, writer->BuiltLatency);
            } else if (pair && !writer->Slot.PlanAlternative) {
              // The earlier step is already built with its full latency, so it can only be marked
              // now and treated as an alternative in the next build.
              writer->Slot.PlanAlternative = 1;
              again = true;
            }
          }
        }
        // Set after the test above, which asks about reads by earlier steps, not this one.
        readSince[lane] = true;
        for (int c = 0; c < B; ++c) step->InputHost[k * B + c] = -1;
        if (source[lane] < 0) {
          // On any lane the host input means the channels of bus 0.
          for (int c = 0; c < C && c < B; ++c) step->InputHost[k * B + c] = c;
          step->InputSlots[k] = -1;
          lastHostReader = stepIndex;
        } else {
          const int q = source[lane];
          read[q] = 1;
          const int sel = selector[q];
          for (int c = 0; c < C && c < B; ++c) step->InputPointers[k * B + c] = mTempBuffers.Get(q * P + c, sel);
          step->InputSlots[k] = q * P;
          step->InputSelectors[k] = sel;
        }
      }
      maxLatency = std::max(maxLatency, counted);
      step->OutputCount = m->OutputCount;
      step->OutputPointers.SetCountZeroIfChanged(m->OutputCount * B);
      step->OutputHost.SetCountZeroIfChanged(m->OutputCount * B);
      step->OutputSlots.SetCountZeroIfChanged(m->OutputCount);
      step->OutputSelectors.SetCountZeroIfChanged(m->OutputCount);
      step->SwitchFrom.SetCountZeroIfChanged(m->PlanSwitched ? m->OutputCount : 0);
      for (int j = 0; j < m->OutputCount; ++j) {
        int lane = m->OutputLanes[j];
        if (lane < 0 || lane >= L) lane = l;
        if (m->PlanSwitched) {
          // Switched off, a lane carries what it carried into the module;
          // a lane only the module fills falls silent.
          step->SwitchFrom[j] = -1;
          for (int k = 0; k < inputLanes.GetCount() && step->SwitchFrom[j] < 0; ++k)
            if (inputLanes[k] == lane) step->SwitchFrom[j] = k;
        }
        // Lanes no step writes keep 0 here and so get the stage's full delay below.
        stageLatency[lane] = counted;
        producer[lane] = step;
        producerOutput[lane] = j;
        producerIndex[lane] = stepIndex;
        read[lane] = 0;
        const int sel = 1 - selector[lane];
        for (int c = 0; c < B; ++c) step->OutputHost[j * B + c] = -1;
        for (int c = 0; c < C && c < B; ++c) step->OutputPointers[j * B + c] = mTempBuffers.Get(lane * P + c, sel);
        step->OutputSlots[j] = lane * P;
        step->OutputSelectors[j] = sel;
      }
      if (m->PlanSwitched) {
        // Its inputs through its own latency, what its outputs fade to,
        // both brought to what the stage counts. An earlier alternative
        // keeps its inputs as they came.
        const int passed = step->OutputCount * C;
        step->Switched = 1;
        // Starts at the end of the fade that matches the switch, so a new plan doesn't begin with
        // a crossfade.
        step->SwitchPosition = m->Enabled.IsOn() ? mSwitchLength : 0;
        step->SwitchBlock = mTempBuffers.GetLength();
        step->SwitchInputs.SetCountZeroIfChanged(passed * step->SwitchBlock);
        step->SwitchOutputs.SetCountZeroIfChanged(passed * step->SwitchBlock);
        step->SwitchLines.SetCount(step->AlternativeSource ? 0 : passed, 1);
        for (int i = 0; i < step->SwitchLines.GetCount(); ++i) {
          const int k = step->SwitchFrom[i / C];
          // What bypasses the module is delayed up to the counted latency, less the delay it
          // already has. In the 100 and 300 case that is 300 - 100 = 200.
          step->SwitchLines[i]->SetCountNoInterpolation(counted - (k >= 0 ? inputLate[k] : 0));
          step->SwitchLines[i]->Clear();
        }
        // The module's own output needs a line only when the earlier alternative is the longer
        // one: with 300 before and 100 here, 300 is counted and the output waits another 200.
        step->OwnLines.SetCount(counted > latency ? passed : 0, 1);
        for (ZDelay<float>* line : step->OwnLines) {
          line->SetCountNoInterpolation(counted - latency);
          line->Clear();
        }
      }
      ApplyMIDIInput(*m);
      for (int lane = 0; lane < L; ++lane) {
        if (!(m->OutputMask & GridLaneBit(lane))) continue;
        nextProduced[lane] = true;
        nextSource[lane] = lane;
      }
    }
    for (int l = 0; l < L; ++l)
      if (written[s] & GridLaneBit(l)) selector[l] ^= 1;
    // A lane stays needed after the stage only if it was needed before and no module stole it, or
    // if a step wrote it.
    needed[s + 1] &= (needed[s] & ~stolen[s]) | written[s];

    // Brings all needed lanes to the slowest one: latencies of 100 and 250 with one untouched lane
    // give delays of 150, 0 and 250.
    if (maxLatency > 0) {
      auto compensation = std::make_unique<LatencyCompensation>();
      for (int l = 0; l < L; ++l) {
        // Added for unneeded lanes too, so that Lanes can be indexed by lane number further down.
        auto* lane = compensation->Lanes.Add(new LatencyCompensation::Lane());
        // Lanes nobody reads after the stage need no alignment.
        if (!(needed[s + 1] & GridLaneBit(l))) continue;
        lane->Delay = maxLatency - stageLatency[l];
        lane->Slot = l * P;
        lane->Selector = selector[l];
        for (int c = 0; c < C; ++c) lane->Buffers.Add(mTempBuffers.Get(l * P + c, selector[l]));
        if (nextSource[l] < 0) {
          // Bus 0, as the steps read the host input on every lane.
          lane->HostBus = 0;
          // The compensation copies the host input into the lane's buffer, so later steps must
          // read the buffer to get the delayed signal.
          nextSource[l] = l;
          lastHostReader = mSteps.GetCount() - 1;
        }
      }
      compensation->Prepare();
      // Attached to the stage's last step, when all lanes of the stage have been written. A step
      // exists, as only steps raise maxLatency.
      mSteps[mSteps.GetCount() - 1]->Compensation = std::move(compensation);
      total += maxLatency;
    }
    for (int l = 0; l < L; ++l) {
      source[l] = nextSource[l];
      produced[l] = nextProduced[l];
      const Processor* compensated = mSteps.IsEmpty() ? nullptr : mSteps[mSteps.GetCount() - 1];
      const bool delayed = maxLatency > 0 && compensated && compensated->Compensation &&
                           compensated->Compensation->Lanes[l]->Delay > 0;
      if (written[s] & GridLaneBit(l)) {
        readSince[l] = false;
        switchedWriter[l] = producer[l] && producer[l]->Switched && !delayed ? producer[l] : nullptr;
        switchedWriterOutput[l] = producerOutput[l];
      } else if (delayed) {
        switchedWriter[l] = nullptr;
      }
    }
  }

  // Buses that nothing writes straight or passes through are cleared
  // before the mix.
  mClearBuses.SetCountZeroIfChanged(O);
  for (int b = 0; b < O; ++b) mClearBuses[b] = 1;
  auto mix = [&](int l) {
    const int q = source[l] < 0 ? l : source[l];
    mMix.Add(MixEntry{q * P, selector[q], l});
  };
  // Lets the step write straight into the host output, which saves the mix, and spares that bus
  // the clearing.
  auto direct = [&](int l, int bus) {
    Processor* step = producer[l];
    const int j = producerOutput[l];
    for (int c = 0; c < C && c < B; ++c) step->OutputHost[j * B + c] = bus * B + c;
    mClearBuses[bus] = 0;
  };
  if (O == 1) {
    bool directUsed = false;
    for (int l = 0; l < L; ++l) {
      if (!(needed[S] & GridLaneBit(l))) continue;
      // Apart from lane 0, a lane no module wrote still carries just the host input; leaving it
      // out keeps the input from being added once per lane.
      if (l != 0 && !produced[l]) continue;
      // A lane goes through its buffer if delays work on it, if another lane already took the bus
      // directly, or if a step also reads the buffer. Only the first lane can write directly; the
      // others have to be added.
      const bool viaBuffer = source[l] >= 0 && (total > 0 || directUsed || read[l]);
      if (viaBuffer) {
        mix(l);
      } else if (!producer[l]) {
        directUsed = true;
        if (l == 0 && I > 0) {
          mLanePassThrough[0] = 1;
          mClearBuses[0] = 0;
        }
      } else if (producerIndex[l] >= lastHostReader) {
        directUsed = true;
        direct(l, 0);
      } else {
        mix(l);
      }
    }
  } else {
    if (HasOption(OptionVoiceMode)) mOutputLanes.SetCountZeroIfChanged(L);
    for (int l = 0; l < L; ++l) {
      if (!(needed[S] & GridLaneBit(l)) || !produced[l]) continue;
      if (HasOption(OptionVoiceMode)) mOutputLanes[l] = 1;
      // Here a lane can write directly only into the bus of its own number: with 4 buses, lane 5
      // goes through the mix.
      if (total == 0 && !read[l] && producer[l] && l < O && mClearBuses[l] && producerIndex[l] >= lastHostReader)
        direct(l, l);
      else
        mix(l);
    }
  }

  // Where each compensation's lines start in a voice's own lines.
  mVoiceLineCount = 0;
  // Numbers the lines one after another: compensations with 4 and 6 lines start at 0 and 4, and a
  // voice needs 10.
  for (Processor* step : mSteps) {
    if (!step->Compensation) continue;
    step->Compensation->FirstLine = mVoiceLineCount;
    mVoiceLineCount += step->Compensation->GetLineCount();
  }

  // An earlier alternative no later one took counts no latency anywhere:
  // built again in series.
  for (Processor* step : mSteps)
    if (step->AlternativeSource && !step->AlternativeTaken) {
      step->Slot.PlanAlternative = 0;
      again = true;
    }

  SetPlanLatency(total);
  mClearBeforeMix = total > 0 ? 1 : 0;
  // Raised last, when steps, mix and latency all belong to the new plan.
  IncreasePlanGeneration();
  return again;
}

bool ZAudioPluginModular::IsAlternativeLane(const ZModularSubPlugin& m, int l, int s, int lane,
                                            const Processor* writer, bool readBefore) {
  // The earlier one's one output fills the lane, it reads no switched step
  // itself, and only the later one reads the lane, on one input, and
  // writes it again: its own output then is never heard.
  if (readBefore || writer->OutputCount != 1) return false;
  for (const Processor* source : writer->SwitchSource)
    if (source) return false;
  int reads = 0;
  // Resolves input lanes by the same rule as BuildSteps; the two must stay alike, or the pairing
  // would be judged on lanes the step doesn't read.
  for (int k = 0, previous = l; k < m.InputCount; ++k) {
    int in = m.InputLanes[k];
    if (in < 0 || in >= mLaneCount) in = k > 0 && m.DescriptorInputCount == 2 ? previous : l;
    previous = in;
    if (in == lane) ++reads;
  }
  if (reads != 1) return false;
  bool rewrites = false;
  for (int j = 0; j < m.OutputCount; ++j) {
    const int out = m.OutputLanes[j] < 0 || m.OutputLanes[j] >= mLaneCount ? l : m.OutputLanes[j];
    rewrites = rewrites || out == lane;
  }
  if (!rewrites) return false;
  // A neighbour in the same stage reading the lane would hear the earlier module with its latency
  // uncounted, so that rules out the pair.
  for (int other = 0; other < mLaneCount; ++other) {
    const ZModularSubPlugin* cell = other == l ? nullptr : GetCell(other, s);
    if (cell && cell->PlanEnabled && (cell->InputMask & GridLaneBit(lane))) return false;
  }
  return true;
}

// Decides whether a voice sounds in one planned module; each test can only refuse it. The index is
// a plan step, as in GetProcessor.
bool ZAudioPluginModular::IsVoiceEnabledForModule(int index, const ZVoiceInfo& info, ZVoiceData* voice) {
  (void)voice;
  auto* slot = static_cast<ZModularSubPlugin*>(GetProcessor(index));
  // The voice's channel counts from 0 and the slot's from 1, with 0 for every channel: a slot set
  // to 3 accepts info.Channel 2.
  if (slot->MIDIChannel != 0 && info.Channel + 1 != slot->MIDIChannel) return false;
  if (info.Note < slot->NoteMin || info.Note > slot->NoteMax) return false;
  const bool down = IsSustainDown();
  if (down ? !slot->VoiceSustainOn : !slot->VoiceSustainOff) return false;
  // Scales 0..1 to MIDI's 0..127 before comparing, so both limits are inclusive whole numbers: 0.5
  // gives 63.5, which rounds to 64.
  const int velocity = int(std::lround(info.Velocity * 127.0));
  if (velocity < slot->VoiceVelocityMin || velocity > slot->VoiceVelocityMax) return false;
  // A module may have no bypass parameter; it then counts as not bypassed.
  const ZParameterBool* bypass = slot->GetModule().GetBypassParameter();
  return !(bypass && bypass->IsOn());
}
