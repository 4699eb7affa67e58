#include "vst3/vst3host.h"

#include <algorithm>
#include <cstring>

namespace Steinberg {
namespace Vst {

namespace {
template <class I, class T>
tresult QueryHostObject(const TUID iid, void** object, T* self) {
  if (!object) return kInvalidArgument;
  if (FUnknown::iid.Equals(iid) || I::iid.Equals(iid)) {
    self->addRef();
    *object = static_cast<I*>(self);
    return kResultOk;
  }
  *object = nullptr;
  return kNoInterface;
}
}  // namespace

uint32 HostObject::ReleaseReference() {
  const int32 left = --mReferences;
  if (left == 0 && mDelete) delete this;
  return uint32(left < 0 ? 0 : left);
}

// --- MemoryStream -----------------------------------------------------------------

tresult MemoryStream::queryInterface(const TUID iid, void** object) {
  return QueryHostObject<IBStream>(iid, object, this);
}

tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
  ++mReadCalls;
  int32 count = numBytes < 0 ? 0 : numBytes;
  if (mChunkLimit > 0) count = std::min(count, mChunkLimit);
  const size_t left = mPosition < mBytes.size() ? mBytes.size() - mPosition : 0;
  count = int32(std::min<size_t>(size_t(count), left));
  if (count > 0) std::memcpy(buffer, mBytes.data() + mPosition, size_t(count));
  mPosition += size_t(count);
  if (numBytesRead) *numBytesRead = count;
  return kResultOk;
}

tresult MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
  ++mWriteCalls;
  if (numBytes < 0 || (numBytes > 0 && !buffer)) return kInvalidArgument;
  if (mPosition + size_t(numBytes) > mBytes.size()) mBytes.resize(mPosition + size_t(numBytes));
  if (numBytes > 0) std::memcpy(mBytes.data() + mPosition, buffer, size_t(numBytes));
  mPosition += size_t(numBytes);
  if (numBytesWritten) *numBytesWritten = numBytes;
  return kResultOk;
}

tresult MemoryStream::seek(int64 pos, int32 mode, int64* result) {
  int64 base = 0;
  if (mode == kIBSeekCur) base = int64(mPosition);
  if (mode == kIBSeekEnd) base = int64(mBytes.size());
  const int64 target = base + pos;
  if (target < 0) return kInvalidArgument;
  mPosition = size_t(target);
  if (result) *result = target;
  return kResultOk;
}

tresult MemoryStream::tell(int64* pos) {
  if (!pos) return kInvalidArgument;
  *pos = int64(mPosition);
  return kResultOk;
}

// --- Parameter changes --------------------------------------------------------------

tresult ParamValueQueue::queryInterface(const TUID iid, void** object) {
  return QueryHostObject<IParamValueQueue>(iid, object, this);
}

tresult ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value) {
  if (index < 0 || index >= getPointCount()) return kResultFalse;
  sampleOffset = mPoints[size_t(index)].Offset;
  value = mPoints[size_t(index)].Value;
  return kResultOk;
}

tresult ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index) {
  if (mPoints.size() == mPoints.capacity()) return kResultFalse;
  index = int32(mPoints.size());
  mPoints.push_back({sampleOffset, value});
  return kResultOk;
}

ParameterChanges::ParameterChanges(int32 queues, int32 pointsPerQueue) {
  for (int32 i = 0; i < queues; ++i) mQueues.emplace_back(new ParamValueQueue(pointsPerQueue));
}

tresult ParameterChanges::queryInterface(const TUID iid, void** object) {
  return QueryHostObject<IParameterChanges>(iid, object, this);
}

IParamValueQueue* ParameterChanges::getParameterData(int32 index) {
  return index >= 0 && index < mUsed ? mQueues[size_t(index)].get() : nullptr;
}

IParamValueQueue* ParameterChanges::addParameterData(const ParamID& id, int32& index) {
  for (int32 i = 0; i < mUsed; ++i)
    if (mQueues[size_t(i)]->getParameterId() == id) {
      index = i;
      return mQueues[size_t(i)].get();
    }
  if (mUsed == int32(mQueues.size())) return nullptr;
  index = mUsed;
  mQueues[size_t(mUsed)]->Reset(id);
  return mQueues[size_t(mUsed++)].get();
}

bool ParameterChanges::AddPoint(ParamID id, int32 offset, ParamValue value) {
  int32 index = 0;
  IParamValueQueue* queue = addParameterData(id, index);
  return queue && queue->addPoint(offset, value, index) == kResultOk;
}

// --- Event list ---------------------------------------------------------------------

tresult EventList::queryInterface(const TUID iid, void** object) {
  return QueryHostObject<IEventList>(iid, object, this);
}

tresult EventList::getEvent(int32 index, Event& e) {
  if (index < 0 || index >= getEventCount()) return kResultFalse;
  e = mEvents[size_t(index)];
  return kResultOk;
}

tresult EventList::addEvent(Event& e) {
  if (mEvents.size() == mEvents.capacity()) return kResultFalse;
  mEvents.push_back(e);
  return kResultOk;
}

void EventList::AddNoteOn(int32 offset, int16 channel, int16 pitch, float velocity) {
  Event e{};
  e.sampleOffset = offset;
  e.type = Event::kNoteOnEvent;
  e.noteOn.channel = channel;
  e.noteOn.pitch = pitch;
  e.noteOn.velocity = velocity;
  e.noteOn.noteId = -1;
  addEvent(e);
}

void EventList::AddNoteOff(int32 offset, int16 channel, int16 pitch, float velocity) {
  Event e{};
  e.sampleOffset = offset;
  e.type = Event::kNoteOffEvent;
  e.noteOff.channel = channel;
  e.noteOff.pitch = pitch;
  e.noteOff.velocity = velocity;
  e.noteOff.noteId = -1;
  addEvent(e);
}

// --- Application, attributes --------------------------------------------------------

tresult HostApplication::queryInterface(const TUID iid, void** object) {
  return QueryHostObject<IHostApplication>(iid, object, this);
}

tresult HostApplication::getName(String128 name) {
  std::u16string wide = Widen(mName.c_str());
  CopyString16(name, wide.c_str(), 128);
  return kResultOk;
}

tresult HostApplication::createInstance(TUID, TUID, void** object) {
  if (object) *object = nullptr;
  return kResultFalse;
}

tresult AttributeList::queryInterface(const TUID iid, void** object) {
  return QueryHostObject<IAttributeList>(iid, object, this);
}

template <class T>
T* AttributeList::Find(std::vector<std::pair<std::string, T>>& list, AttrID id) {
  for (auto& [name, v] : list)
    if (id && name == id) return &v;
  return nullptr;
}

template <class T>
tresult AttributeList::Set(std::vector<std::pair<std::string, T>>& list, AttrID id, T value) {
  if (!id) return kInvalidArgument;
  if (T* found = Find(list, id))
    *found = std::move(value);
  else
    list.emplace_back(id, std::move(value));
  return kResultOk;
}

tresult AttributeList::setInt(AttrID id, int64 value) { return Set(mInts, id, value); }
tresult AttributeList::setFloat(AttrID id, double value) { return Set(mFloats, id, value); }
tresult AttributeList::setString(AttrID id, const TChar* string) {
  return Set(mStrings, id, string ? std::u16string(string) : std::u16string());
}
tresult AttributeList::setBinary(AttrID id, const void* data, uint32 sizeInBytes) {
  if (sizeInBytes > 0 && !data) return kInvalidArgument;
  const uint8* bytes = static_cast<const uint8*>(data);
  return Set(mBinaries, id, bytes ? std::vector<uint8>(bytes, bytes + sizeInBytes) : std::vector<uint8>());
}

tresult AttributeList::getInt(AttrID id, int64& value) {
  const int64* found = Find(mInts, id);
  if (!found) return kResultFalse;
  value = *found;
  return kResultOk;
}

tresult AttributeList::getFloat(AttrID id, double& value) {
  const double* found = Find(mFloats, id);
  if (!found) return kResultFalse;
  value = *found;
  return kResultOk;
}

tresult AttributeList::getString(AttrID id, TChar* string, uint32 sizeInBytes) {
  const std::u16string* found = Find(mStrings, id);
  if (!found) return kResultFalse;
  CopyString16(string, found->c_str(), int32(sizeInBytes / sizeof(TChar)));
  return kResultOk;
}

tresult AttributeList::getBinary(AttrID id, const void*& data, uint32& sizeInBytes) {
  const std::vector<uint8>* found = Find(mBinaries, id);
  if (!found) return kResultFalse;
  data = found->data();
  sizeInBytes = uint32(found->size());
  return kResultOk;
}

// --- Context menu, handler, frame ----------------------------------------------------

ContextMenu::~ContextMenu() {
  for (auto& item : mItems)
    if (item.second) item.second->release();
}

tresult ContextMenu::queryInterface(const TUID iid, void** object) {
  return QueryHostObject<IContextMenu>(iid, object, this);
}

tresult ContextMenu::getItem(int32 index, Item& item, IContextMenuTarget** target) {
  if (index < 0 || index >= getItemCount()) return kResultFalse;
  item = mItems[size_t(index)].first;
  if (target) *target = mItems[size_t(index)].second;
  return kResultOk;
}

tresult ContextMenu::addItem(const Item& item, IContextMenuTarget* target) {
  if (target) target->addRef();
  mItems.push_back({item, target});
  return kResultOk;
}

tresult ContextMenu::removeItem(const Item& item, IContextMenuTarget* target) {
  for (size_t i = 0; i < mItems.size(); ++i)
    if (mItems[i].first.tag == item.tag && mItems[i].second == target) {
      if (target) target->release();
      mItems.erase(mItems.begin() + std::ptrdiff_t(i));
      return kResultOk;
    }
  return kResultFalse;
}

tresult ContextMenu::popup(int32 x, int32 y) {
  ++mPopups;
  mPopupX = x;
  mPopupY = y;
  return kResultOk;
}

tresult ContextMenu::Choose(int32 index) {
  if (index < 0 || index >= getItemCount() || !mItems[size_t(index)].second) return kResultFalse;
  return mItems[size_t(index)].second->executeMenuItem(mItems[size_t(index)].first.tag);
}

RecordingHandler::~RecordingHandler() {
  if (mLastMenu) mLastMenu->release();
}

tresult RecordingHandler::queryInterface(const TUID iid, void** object) {
  if (!object) return kInvalidArgument;
  if (FUnknown::iid.Equals(iid) || IComponentHandler::iid.Equals(iid)) {
    addRef();
    *object = static_cast<IComponentHandler*>(this);
    return kResultOk;
  }
  if (OfferMenus && IComponentHandler3::iid.Equals(iid)) {
    addRef();
    *object = static_cast<IComponentHandler3*>(this);
    return kResultOk;
  }
  *object = nullptr;
  return kNoInterface;
}

void RecordingHandler::Record(const Call& call) {
  std::lock_guard<std::mutex> guard(mMutex);
  mCalls.push_back(call);
}

tresult RecordingHandler::beginEdit(ParamID id) {
  Record({Call::Begin, id, 0.0, 0});
  return kResultOk;
}
tresult RecordingHandler::performEdit(ParamID id, ParamValue value) {
  Record({Call::Perform, id, value, 0});
  return kResultOk;
}
tresult RecordingHandler::endEdit(ParamID id) {
  Record({Call::End, id, 0.0, 0});
  return kResultOk;
}
tresult RecordingHandler::restartComponent(int32 flags) {
  Record({Call::Restart, 0, 0.0, flags});
  return kResultOk;
}

IContextMenu* RecordingHandler::createContextMenu(IPlugView*, const ParamID*) {
  if (mLastMenu) mLastMenu->release();
  mLastMenu = new ContextMenu();
  ++mMenuCount;
  mLastMenu->DeleteOnRelease();
  mLastMenu->addRef();  // the caller's reference
  return mLastMenu;
}

std::vector<RecordingHandler::Call> RecordingHandler::Calls() const {
  std::lock_guard<std::mutex> guard(mMutex);
  return mCalls;
}

void RecordingHandler::ClearCalls() {
  std::lock_guard<std::mutex> guard(mMutex);
  mCalls.clear();
}

RunLoop::~RunLoop() {
  for (auto& timer : mTimers) timer.first->release();
  for (auto& handler : mHandlers) handler.first->release();
}

tresult RunLoop::queryInterface(const TUID iid, void** object) {
  return QueryHostObject<Linux::IRunLoop>(iid, object, this);
}

namespace {
// Adds or replaces the entry of a handler, which keeps one reference.
template <class H, class V>
tresult Register(std::vector<std::pair<H*, V>>& list, H* handler, V value) {
  for (auto& entry : list)
    if (entry.first == handler) {
      entry.second = value;
      return kResultOk;
    }
  handler->addRef();
  list.emplace_back(handler, value);
  return kResultOk;
}

template <class H, class V>
tresult Unregister(std::vector<std::pair<H*, V>>& list, H* handler) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].first == handler) {
      list.erase(list.begin() + std::ptrdiff_t(i));
      handler->release();
      return kResultOk;
    }
  return kResultFalse;
}

// The handlers to run, each held for the call (one may unregister another).
template <class H, class V, class Pick, class Call>
void Fire(const std::vector<std::pair<H*, V>>& list, Pick pick, Call call) {
  std::vector<H*> due;
  for (const auto& entry : list)
    if (pick(entry.second)) due.push_back(entry.first);
  for (H* handler : due) handler->addRef();
  for (H* handler : due) {
    call(handler);
    handler->release();
  }
}
}  // namespace

tresult RunLoop::registerEventHandler(Linux::IEventHandler* handler, FileDescriptor fd) {
  if (!handler || fd < 0) return kInvalidArgument;
  return Register(mHandlers, handler, fd);
}

tresult RunLoop::unregisterEventHandler(Linux::IEventHandler* handler) { return Unregister(mHandlers, handler); }

tresult RunLoop::registerTimer(Linux::ITimerHandler* handler, TimerInterval milliseconds) {
  if (!handler || milliseconds == 0) return kInvalidArgument;
  return Register(mTimers, handler, milliseconds);
}

tresult RunLoop::unregisterTimer(Linux::ITimerHandler* handler) { return Unregister(mTimers, handler); }

void RunLoop::FireTimers() {
  Fire(mTimers, [](TimerInterval) { return true; }, [](Linux::ITimerHandler* h) { h->onTimer(); });
}

void RunLoop::FireDescriptor(FileDescriptor fd) {
  Fire(mHandlers, [fd](FileDescriptor own) { return own == fd; }, [fd](Linux::IEventHandler* h) { h->onFDIsSet(fd); });
}

std::vector<FileDescriptor> RunLoop::Descriptors() const {
  std::vector<FileDescriptor> fds;
  for (const auto& entry : mHandlers) fds.push_back(entry.second);
  return fds;
}

tresult PlugFrame::queryInterface(const TUID iid, void** object) {
  if (object && Loop && Linux::IRunLoop::iid.Equals(iid)) return Loop->queryInterface(iid, object);
  return QueryHostObject<IPlugFrame>(iid, object, this);
}

tresult PlugFrame::resizeView(IPlugView* view, ViewRect* newSize) {
  if (!newSize) return kInvalidArgument;
  Requests.push_back(*newSize);
  if (Apply && view) view->onSize(newSize);
  return kResultOk;
}

std::u16string Widen(const char* text) {
  std::u16string wide;
  for (; text && *text; ++text) wide.push_back(char16_t(uint8(*text)));
  return wide;
}

std::string Narrow(const TChar* text) {
  std::string narrow;
  for (; text && *text; ++text) narrow.push_back(*text < 256 ? char(*text) : '?');
  return narrow;
}

}  // namespace Vst
}  // namespace Steinberg
