#pragma once
// The host half of our VST 3 kit stand-in: what a host hands to a plug-in
// (a memory stream, parameter changes, event lists, an application name,
// channel attributes) and what it answers plug-in calls with (a recording
// component handler with context menus, a frame). The offline host and the
// tests use it.
//
// These objects may live on the stack or in members: their references are
// counted, but only an object made with new is deleted by its last release
// (DeleteOnRelease). ParameterChanges and EventList are filled before a
// block and read in it; reading and refilling within their reserved sizes
// allocate nothing.
#include <mutex>
#include <string>
#include <vector>

#include "vst3/vst3plugin.h"

namespace Steinberg {
namespace Vst {

// Counted object for host use; deleted by its last release only when
// marked so.
class HostObject {
public:
  virtual ~HostObject() = default;
  void DeleteOnRelease() { mDelete = true; }

protected:
  uint32 AddReference() { return uint32(++mReferences); }
  uint32 ReleaseReference();
  int32 References() const { return mReferences.load(); }

private:
  std::atomic<int32> mReferences{1};
  bool mDelete = false;
};

#define ZVST3_HOST_REFCOUNT                                \
  uint32 addRef() override { return AddReference(); }     \
  uint32 release() override { return ReleaseReference(); }

// A growable byte stream. read answers kResultOk with what remains (the
// chunk limit, when set, caps each read); write appends at the position.
class MemoryStream : public IBStream, public HostObject {
public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8> bytes) : mBytes(std::move(bytes)) {}

  tresult queryInterface(const TUID iid, void** object) override;
  ZVST3_HOST_REFCOUNT
  tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override;
  tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
  tresult seek(int64 pos, int32 mode, int64* result) override;
  tresult tell(int64* pos) override;

  const std::vector<uint8>& Bytes() const { return mBytes; }
  // At most this many bytes per read (0: no limit).
  void SetChunkLimit(int32 bytes) { mChunkLimit = bytes; }
  int ReadCalls() const { return mReadCalls; }
  int WriteCalls() const { return mWriteCalls; }

private:
  std::vector<uint8> mBytes;
  size_t mPosition = 0;
  int32 mChunkLimit = 0;
  int mReadCalls = 0;
  int mWriteCalls = 0;
};

// One parameter's points of a block, room reserved up front.
class ParamValueQueue : public IParamValueQueue, public HostObject {
public:
  explicit ParamValueQueue(int32 capacity = 64) { mPoints.reserve(size_t(capacity)); }
  tresult queryInterface(const TUID iid, void** object) override;
  ZVST3_HOST_REFCOUNT
  ParamID getParameterId() override { return mId; }
  int32 getPointCount() override { return int32(mPoints.size()); }
  tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) override;
  // Appends (the host keeps offsets ascending); kResultFalse when full.
  tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) override;

  void Reset(ParamID id) {
    mId = id;
    mPoints.clear();
  }

private:
  struct Point {
    int32 Offset;
    ParamValue Value;
  };
  ParamID mId = 0;
  std::vector<Point> mPoints;
};

class ParameterChanges : public IParameterChanges, public HostObject {
public:
  explicit ParameterChanges(int32 queues = 256, int32 pointsPerQueue = 64);
  tresult queryInterface(const TUID iid, void** object) override;
  ZVST3_HOST_REFCOUNT
  int32 getParameterCount() override { return mUsed; }
  IParamValueQueue* getParameterData(int32 index) override;
  // The queue of the parameter, added when missing; null when full.
  IParamValueQueue* addParameterData(const ParamID& id, int32& index) override;

  void Clear() { mUsed = 0; }
  // Adds a point to the parameter's queue.
  bool AddPoint(ParamID id, int32 offset, ParamValue value);

private:
  std::vector<std::unique_ptr<ParamValueQueue>> mQueues;
  int32 mUsed = 0;
};

class EventList : public IEventList, public HostObject {
public:
  explicit EventList(int32 capacity = 1024) { mEvents.reserve(size_t(capacity)); }
  tresult queryInterface(const TUID iid, void** object) override;
  ZVST3_HOST_REFCOUNT
  int32 getEventCount() override { return int32(mEvents.size()); }
  tresult getEvent(int32 index, Event& e) override;
  // Appends a copy; kResultFalse when the reserved room is used up.
  tresult addEvent(Event& e) override;

  void Clear() { mEvents.clear(); }
  const Event& At(int32 index) const { return mEvents[size_t(index)]; }
  void AddNoteOn(int32 offset, int16 channel, int16 pitch, float velocity);
  void AddNoteOff(int32 offset, int16 channel, int16 pitch, float velocity);

private:
  std::vector<Event> mEvents;
};

class HostApplication : public IHostApplication, public HostObject {
public:
  explicit HostApplication(const char* name) : mName(name) {}
  tresult queryInterface(const TUID iid, void** object) override;
  ZVST3_HOST_REFCOUNT
  tresult getName(String128 name) override;
  // Makes no host objects: the plug-ins here need none.
  tresult createInstance(TUID, TUID, void** object) override;

private:
  std::string mName;
};

// Attributes a host hands over for a channel.
class AttributeList : public IAttributeList, public HostObject {
public:
  tresult queryInterface(const TUID iid, void** object) override;
  ZVST3_HOST_REFCOUNT
  // Each setter replaces the attribute's value of its type; kInvalidArgument
  // without a name.
  tresult setInt(AttrID id, int64 value) override;
  tresult getInt(AttrID id, int64& value) override;
  tresult setFloat(AttrID id, double value) override;
  tresult getFloat(AttrID id, double& value) override;
  tresult setString(AttrID id, const TChar* string) override;
  tresult getString(AttrID id, TChar* string, uint32 sizeInBytes) override;
  tresult setBinary(AttrID id, const void* data, uint32 sizeInBytes) override;
  // The data stay the list's, valid until that attribute is set again.
  tresult getBinary(AttrID id, const void*& data, uint32& sizeInBytes) override;

  void SetInt(const char* id, int64 value) { setInt(id, value); }
  void SetString(const char* id, const std::u16string& value) { setString(id, value.c_str()); }

private:
  template <class T>
  static T* Find(std::vector<std::pair<std::string, T>>& list, AttrID id);
  template <class T>
  static tresult Set(std::vector<std::pair<std::string, T>>& list, AttrID id, T value);
  std::vector<std::pair<std::string, int64>> mInts;
  std::vector<std::pair<std::string, double>> mFloats;
  std::vector<std::pair<std::string, std::u16string>> mStrings;
  std::vector<std::pair<std::string, std::vector<uint8>>> mBinaries;
};

// A host context menu that records its items; popup records the position.
class ContextMenu : public IContextMenu, public HostObject {
public:
  ~ContextMenu() override;
  tresult queryInterface(const TUID iid, void** object) override;
  ZVST3_HOST_REFCOUNT
  int32 getItemCount() override { return int32(mItems.size()); }
  tresult getItem(int32 index, Item& item, IContextMenuTarget** target) override;
  tresult addItem(const Item& item, IContextMenuTarget* target) override;
  tresult removeItem(const Item& item, IContextMenuTarget* target) override;
  tresult popup(int32 x, int32 y) override;

  // Runs the target of an item as a choice of the user would.
  tresult Choose(int32 index);
  int32 PopupCount() const { return mPopups; }
  // Where the last popup asked for the menu (view coordinates).
  int32 PopupX() const { return mPopupX; }
  int32 PopupY() const { return mPopupY; }

private:
  std::vector<std::pair<Item, IContextMenuTarget*>> mItems;
  int32 mPopups = 0;
  int32 mPopupX = 0;
  int32 mPopupY = 0;
};

// A component handler that records every call, and offers context menus
// (IComponentHandler3) unless told not to. Calls may come from any thread.
class RecordingHandler : public IComponentHandler, public IComponentHandler3, public HostObject {
public:
  struct Call {
    enum Kind { Begin, Perform, End, Restart } Type;
    ParamID Id;
    ParamValue Value;
    int32 Flags;
  };

  ~RecordingHandler() override;
  tresult queryInterface(const TUID iid, void** object) override;
  uint32 addRef() override { return AddReference(); }
  uint32 release() override { return ReleaseReference(); }
  tresult beginEdit(ParamID id) override;
  tresult performEdit(ParamID id, ParamValue value) override;
  tresult endEdit(ParamID id) override;
  tresult restartComponent(int32 flags) override;
  IContextMenu* createContextMenu(IPlugView* view, const ParamID* id) override;

  std::vector<Call> Calls() const;
  void ClearCalls();
  // The last menu made (the handler keeps a reference) and how many were.
  ContextMenu* LastMenu() const { return mLastMenu; }
  int MenuCount() const { return mMenuCount; }
  bool OfferMenus = true;

private:
  void Record(const Call& call);
  mutable std::mutex mMutex;
  std::vector<Call> mCalls;
  ContextMenu* mLastMenu = nullptr;
  int mMenuCount = 0;
};

// The host's main loop as a Linux view reaches it: it keeps the view's
// timers and file descriptors (a reference to each handler while
// registered) and runs them when the host's loop says so. Main thread.
class RunLoop : public Linux::IRunLoop, public HostObject {
public:
  ~RunLoop() override;
  tresult queryInterface(const TUID iid, void** object) override;
  ZVST3_HOST_REFCOUNT
  // kInvalidArgument without a handler, a negative descriptor or a zero
  // interval; a handler registered again replaces its entry.
  tresult registerEventHandler(Linux::IEventHandler* handler, FileDescriptor fd) override;
  tresult unregisterEventHandler(Linux::IEventHandler* handler) override;
  tresult registerTimer(Linux::ITimerHandler* handler, TimerInterval milliseconds) override;
  tresult unregisterTimer(Linux::ITimerHandler* handler) override;

  // One tick of every timer; handlers may unregister themselves meanwhile.
  void FireTimers();
  // The handlers of a descriptor that became readable.
  void FireDescriptor(FileDescriptor fd);
  size_t TimerCount() const { return mTimers.size(); }
  size_t HandlerCount() const { return mHandlers.size(); }
  // The descriptors the host's loop waits on.
  std::vector<FileDescriptor> Descriptors() const;

private:
  std::vector<std::pair<Linux::ITimerHandler*, TimerInterval>> mTimers;
  std::vector<std::pair<Linux::IEventHandler*, FileDescriptor>> mHandlers;
};

// A frame that records resize requests and answers them as the host would
// (calling the view's onSize when Apply is set); with Loop set it also
// answers the run loop, as Linux hosts' frames do.
class PlugFrame : public IPlugFrame, public HostObject {
public:
  tresult queryInterface(const TUID iid, void** object) override;
  ZVST3_HOST_REFCOUNT
  tresult resizeView(IPlugView* view, ViewRect* newSize) override;

  std::vector<ViewRect> Requests;
  bool Apply = false;
  RunLoop* Loop = nullptr;
};

#undef ZVST3_HOST_REFCOUNT

// UTF-16 text of an 8-bit text, and back (each unit below 256 kept).
std::u16string Widen(const char* text);
std::string Narrow(const TChar* text);

}  // namespace Vst
}  // namespace Steinberg
