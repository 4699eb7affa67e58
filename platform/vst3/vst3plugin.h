#pragma once
// The plug-in half of our VST 3 kit stand-in: the reference-counted object
// base, the plug-in factory with its global, parameter objects and their
// container, buses and bus lists, the edit-controller bases and the view
// base. Main thread unless a method says otherwise; these classes allocate
// when objects are added, never while they are only read.
#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vst3/vst3interfaces.h"

namespace Steinberg {

// Copies a zero-terminated UTF-16 text into a field of count units, cut to
// count - 1 units and terminated.
void CopyString16(TChar* destination, const TChar* source, int32 count);
// Copies an 8-bit text the same way.
void CopyString8(char8* destination, const char8* source, int32 count);

// A reference-counted object: starts with one reference, deleted by the
// release that takes the count to 0. Any thread.
class FObject : public FUnknown {
public:
  FObject() = default;
  FObject(const FObject&) = delete;
  FObject& operator=(const FObject&) = delete;

  tresult queryInterface(const TUID iid, void** object) override;
  uint32 addRef() override { return uint32(mReferences.fetch_add(1, std::memory_order_acq_rel) + 1); }
  uint32 release() override;
  uint32 getReferenceCount() const { return uint32(mReferences.load(std::memory_order_acquire)); }

  virtual const char* isA() const { return "FObject"; }
  // With askBaseClass, the names of the base classes count too.
  virtual bool isTypeOf(const char* name, bool askBaseClass = true) const;

protected:
  virtual ~FObject() = default;

private:
  std::atomic<int32> mReferences{1};
};

// The one factory of a module: its information, its classes and how each
// is created. Its first reference goes to the host, which releases it (and
// never deletes it): the last release deletes it.
class CPluginFactory : public IPluginFactory3 {
public:
  using CreateFunction = FUnknown* (*)(void* context);

  explicit CPluginFactory(const PFactoryInfo& info);
  CPluginFactory(const CPluginFactory&) = delete;
  CPluginFactory& operator=(const CPluginFactory&) = delete;

  bool registerClass(const PClassInfo2& info, CreateFunction create, void* context = nullptr);

  tresult queryInterface(const TUID iid, void** object) override;
  uint32 addRef() override { return uint32(mReferences.fetch_add(1, std::memory_order_acq_rel) + 1); }
  uint32 release() override;
  tresult getFactoryInfo(PFactoryInfo* info) override;
  int32 countClasses() override { return int32(mClasses.size()); }
  tresult getClassInfo(int32 index, PClassInfo* info) override;
  tresult getClassInfo2(int32 index, PClassInfo2* info) override;
  // The description of getClassInfo2 with its texts widened.
  tresult getClassInfoUnicode(int32 index, PClassInfoW* info) override;
  // The context is not needed: classes are made without it.
  tresult setHostContext(FUnknown*) override { return kResultOk; }
  // Creates the class and answers its interface iid; kResultFalse when the
  // creation function answers nothing, kNoInterface when the object lacks
  // the interface (the object is then released).
  tresult createInstance(FIDString cid, FIDString iid, void** object) override;

protected:
  // Clears the global when it holds this factory.
  virtual ~CPluginFactory();

private:
  struct ClassEntry {
    PClassInfo2 Info;
    CreateFunction Create;
    void* Context;
  };
  std::atomic<int32> mReferences{1};
  PFactoryInfo mInfo;
  std::vector<ClassEntry> mClasses;
};

// The module's factory while one exists.
extern IPluginFactory* gPluginFactory;

namespace Vst {

// One parameter object as the host sees it: its information and its
// normalised value.
class Parameter {
public:
  explicit Parameter(const ParameterInfo& info) : mInfo(info) {}
  virtual ~Parameter() = default;

  const ParameterInfo& getInfo() const { return mInfo; }
  ParameterInfo& getInfo() { return mInfo; }
  ParamValue getNormalized() const { return mValue; }
  // Clamps to 0 .. 1; false when the value did not change.
  virtual bool setNormalized(ParamValue value);
  // Stepped parameters give their step (0 .. stepCount), others the value.
  virtual ParamValue toPlain(ParamValue normalized) const;
  virtual ParamValue toNormalized(ParamValue plain) const;

private:
  ParameterInfo mInfo;
  ParamValue mValue = 0;
};

class ParameterContainer {
public:
  // Takes the parameter over; its value starts at its default.
  Parameter* addParameter(Parameter* parameter);
  Parameter* addParameter(const TChar* title, const TChar* units, int32 stepCount, ParamValue defaultValue,
                          int32 flags, ParamID id, UnitID unit = kRootUnitId);
  Parameter* getParameter(ParamID id) const;
  Parameter* getParameterByIndex(int32 index) const {
    return index >= 0 && index < getParameterCount() ? mParameters[size_t(index)].get() : nullptr;
  }
  int32 getParameterCount() const { return int32(mParameters.size()); }
  void removeAll();

private:
  std::vector<std::unique_ptr<Parameter>> mParameters;
  std::unordered_map<ParamID, int32> mIndex;
};

class Bus {
public:
  Bus(const TChar* name, BusType type, int32 flags);
  virtual ~Bus() = default;
  bool isActive() const { return mActive; }
  void setActive(bool state) { mActive = state; }
  BusType getBusType() const { return mType; }
  const TChar* getName() const { return mName; }
  // Fills channel count, name, bus type and flags.
  virtual bool getInfo(BusInfo& info) const;

private:
  String128 mName;
  BusType mType;
  int32 mFlags;
  bool mActive = false;
};

class AudioBus : public Bus {
public:
  AudioBus(const TChar* name, BusType type, int32 flags, SpeakerArrangement arrangement)
      : Bus(name, type, flags), mArrangement(arrangement) {}
  SpeakerArrangement getArrangement() const { return mArrangement; }
  void setArrangement(SpeakerArrangement arrangement) { mArrangement = arrangement; }
  bool getInfo(BusInfo& info) const override;

private:
  SpeakerArrangement mArrangement;
};

class EventBus : public Bus {
public:
  EventBus(const TChar* name, BusType type, int32 flags, int32 channels)
      : Bus(name, type, flags), mChannels(channels) {}
  bool getInfo(BusInfo& info) const override;

private:
  int32 mChannels;
};

// The buses of one media type and direction.
class BusList {
public:
  BusList(MediaType type, BusDirection direction) : mType(type), mDirection(direction) {}
  MediaType getType() const { return mType; }
  BusDirection getDirection() const { return mDirection; }
  int32 count() const { return int32(mBuses.size()); }
  Bus* at(int32 index) const { return index >= 0 && index < count() ? mBuses[size_t(index)].get() : nullptr; }
  void append(Bus* bus) { mBuses.emplace_back(bus); }
  void clear() { mBuses.clear(); }

private:
  MediaType mType;
  BusDirection mDirection;
  std::vector<std::unique_ptr<Bus>> mBuses;
};

// Channel count of a speaker arrangement.
int32 getChannelCount(SpeakerArrangement arrangement);

// The plug-in side's base: host context and a reference of its own to it.
class ComponentBase : public FObject {
public:
  const char* isA() const override { return "ComponentBase"; }
  bool isTypeOf(const char* name, bool askBaseClass = true) const override;

protected:
  ~ComponentBase() override;
  // kResultFalse when a context is held already.
  tresult initializeBase(FUnknown* context);
  void terminateBase();
  FUnknown* getHostContext() const { return mHostContext; }

private:
  FUnknown* mHostContext = nullptr;
};

// The edit controller's kit part: the parameter container and the
// component handler (counted).
class EditController : public ComponentBase, public IEditController, public IEditController2 {
public:
  const char* isA() const override { return "EditController"; }
  bool isTypeOf(const char* name, bool askBaseClass = true) const override;

  tresult queryInterface(const TUID iid, void** object) override;
  uint32 addRef() override { return ComponentBase::addRef(); }
  uint32 release() override { return ComponentBase::release(); }

  tresult initialize(FUnknown* context) override { return initializeBase(context); }
  // Removes the parameter objects, releases the handler and the context.
  tresult terminate() override;
  tresult setComponentState(IBStream*) override { return kNotImplemented; }
  tresult setState(IBStream*) override { return kNotImplemented; }
  tresult getState(IBStream*) override { return kNotImplemented; }
  int32 getParameterCount() override { return parameters.getParameterCount(); }
  tresult getParameterInfo(int32 index, ParameterInfo& info) override;
  tresult getParamStringByValue(ParamID, ParamValue, String128) override { return kResultFalse; }
  tresult getParamValueByString(ParamID, TChar*, ParamValue&) override { return kResultFalse; }
  ParamValue normalizedParamToPlain(ParamID id, ParamValue value) override;
  ParamValue plainParamToNormalized(ParamID id, ParamValue value) override;
  ParamValue getParamNormalized(ParamID id) override;
  tresult setParamNormalized(ParamID id, ParamValue value) override;
  tresult setComponentHandler(IComponentHandler* handler) override;
  IPlugView* createView(FIDString) override { return nullptr; }
  tresult setKnobMode(int32) override { return kResultFalse; }
  tresult openHelp(TBool) override { return kResultFalse; }
  tresult openAboutBox(TBool) override { return kResultFalse; }

  IComponentHandler* getComponentHandler() const { return componentHandler; }

protected:
  ~EditController() override;

  ParameterContainer parameters;
  IComponentHandler* componentHandler = nullptr;
};

// Adds the unit information with its kit defaults.
class EditControllerEx1 : public EditController, public IUnitInfo {
public:
  const char* isA() const override { return "EditControllerEx1"; }
  bool isTypeOf(const char* name, bool askBaseClass = true) const override;
  tresult queryInterface(const TUID iid, void** object) override;
  uint32 addRef() override { return EditController::addRef(); }
  uint32 release() override { return EditController::release(); }

  int32 getUnitCount() override { return 1; }
  tresult getUnitInfo(int32, UnitInfo&) override { return kResultFalse; }
  int32 getProgramListCount() override { return 0; }
  tresult getProgramListInfo(int32, ProgramListInfo&) override { return kResultFalse; }
  tresult getProgramName(ProgramListID, int32, String128) override { return kResultFalse; }
  tresult getProgramInfo(ProgramListID, int32, const char8*, String128) override { return kResultFalse; }
  tresult hasProgramPitchNames(ProgramListID, int32) override { return kResultFalse; }
  tresult getProgramPitchName(ProgramListID, int32, int16, String128) override { return kResultFalse; }
  UnitID getSelectedUnit() override { return mSelectedUnit; }
  tresult selectUnit(UnitID unit) override {
    mSelectedUnit = unit;
    return kResultTrue;
  }
  tresult getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&) override { return kResultFalse; }
  tresult setUnitProgramData(int32, int32, IBStream*) override { return kResultFalse; }

protected:
  ~EditControllerEx1() override = default;

private:
  UnitID mSelectedUnit = kRootUnitId;
};

}  // namespace Vst

// The view base: its rectangle, its frame (not counted) and the parent it
// is attached to.
class CPluginView : public FObject, public IPlugView {
public:
  CPluginView() = default;
  const char* isA() const override { return "CPluginView"; }
  bool isTypeOf(const char* name, bool askBaseClass = true) const override;
  tresult queryInterface(const TUID iid, void** object) override;
  uint32 addRef() override { return FObject::addRef(); }
  uint32 release() override { return FObject::release(); }

  tresult isPlatformTypeSupported(FIDString) override { return kResultFalse; }
  tresult attached(void* parent, FIDString) override {
    mParent = parent;
    return kResultOk;
  }
  tresult removed() override {
    mParent = nullptr;
    return kResultOk;
  }
  tresult onWheel(float) override { return kResultFalse; }
  tresult onKeyDown(char16_t, int16, int16) override { return kResultFalse; }
  tresult onKeyUp(char16_t, int16, int16) override { return kResultFalse; }
  tresult getSize(ViewRect* size) override {
    if (size) *size = mRect;
    return kResultOk;
  }
  tresult onSize(ViewRect* size) override {
    if (size) mRect = *size;
    return kResultOk;
  }
  tresult onFocus(TBool) override { return kResultFalse; }
  tresult setFrame(IPlugFrame* frame) override {
    mFrame = frame;
    return kResultOk;
  }
  tresult canResize() override { return kResultFalse; }
  tresult checkSizeConstraint(ViewRect*) override { return kResultFalse; }

protected:
  ~CPluginView() override = default;
  void* mParent = nullptr;
  IPlugFrame* mFrame = nullptr;
  ViewRect mRect;
};

}  // namespace Steinberg
