#include "vst3/vst3plugin.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace Steinberg {

IPluginFactory* gPluginFactory = nullptr;

void CopyString16(TChar* destination, const TChar* source, int32 count) {
  if (!destination || count <= 0) return;
  int32 i = 0;
  if (source)
    for (; i < count - 1 && source[i]; ++i) destination[i] = source[i];
  destination[i] = 0;
}

void CopyString8(char8* destination, const char8* source, int32 count) {
  if (!destination || count <= 0) return;
  int32 i = 0;
  if (source)
    for (; i < count - 1 && source[i]; ++i) destination[i] = source[i];
  destination[i] = 0;
}

// --- FObject ---------------------------------------------------------------------

tresult FObject::queryInterface(const TUID iid, void** object) {
  if (!object) return kInvalidArgument;
  if (FUnknown::iid.Equals(iid)) {
    addRef();
    *object = static_cast<FUnknown*>(this);
    return kResultOk;
  }
  *object = nullptr;
  return kNoInterface;
}

uint32 FObject::release() {
  const int32 left = mReferences.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return uint32(left < 0 ? 0 : left);
}

bool FObject::isTypeOf(const char* name, bool) const { return name && std::strcmp(name, "FObject") == 0; }

// --- CPluginFactory -------------------------------------------------------------

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : mInfo(info) {}

CPluginFactory::~CPluginFactory() {
  if (gPluginFactory == this) gPluginFactory = nullptr;
}

bool CPluginFactory::registerClass(const PClassInfo2& info, CreateFunction create, void* context) {
  if (!create) return false;
  mClasses.push_back({info, create, context});
  return true;
}

tresult CPluginFactory::queryInterface(const TUID iid, void** object) {
  if (!object) return kInvalidArgument;
  if (FUnknown::iid.Equals(iid) || IPluginFactory::iid.Equals(iid) || IPluginFactory2::iid.Equals(iid) ||
      IPluginFactory3::iid.Equals(iid)) {
    addRef();
    *object = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  *object = nullptr;
  return kNoInterface;
}

uint32 CPluginFactory::release() {
  const int32 left = mReferences.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return uint32(left < 0 ? 0 : left);
}

tresult CPluginFactory::getFactoryInfo(PFactoryInfo* info) {
  if (!info) return kInvalidArgument;
  *info = mInfo;
  return kResultOk;
}

tresult CPluginFactory::getClassInfo(int32 index, PClassInfo* info) {
  if (!info || index < 0 || index >= countClasses()) return kInvalidArgument;
  const PClassInfo2& c = mClasses[size_t(index)].Info;
  std::memcpy(info->cid, c.cid, sizeof(TUID));
  info->cardinality = c.cardinality;
  CopyString8(info->category, c.category, 32);
  CopyString8(info->name, c.name, 64);
  return kResultOk;
}

tresult CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info) {
  if (!info || index < 0 || index >= countClasses()) return kInvalidArgument;
  *info = mClasses[size_t(index)].Info;
  return kResultOk;
}

tresult CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
  if (!info || index < 0 || index >= countClasses()) return kInvalidArgument;
  const PClassInfo2& c = mClasses[size_t(index)].Info;
  *info = PClassInfoW{};
  std::memcpy(info->cid, c.cid, sizeof(TUID));
  info->cardinality = c.cardinality;
  CopyString8(info->category, c.category, 32);
  CopyString8(info->subCategories, c.subCategories, 128);
  info->classFlags = c.classFlags;
  const auto widen = [](TChar* destination, const char8* source, int32 count) {
    int32 i = 0;
    for (; i < count - 1 && source[i]; ++i) destination[i] = TChar(uint8(source[i]));
    destination[i] = 0;
  };
  widen(info->name, c.name, 64);
  widen(info->vendor, c.vendor, 64);
  widen(info->version, c.version, 64);
  widen(info->sdkVersion, c.sdkVersion, 64);
  return kResultOk;
}

tresult CPluginFactory::createInstance(FIDString cid, FIDString iid, void** object) {
  if (!cid || !iid || !object) return kInvalidArgument;
  *object = nullptr;
  for (const ClassEntry& entry : mClasses) {
    if (std::memcmp(entry.Info.cid, cid, sizeof(TUID)) != 0) continue;
    FUnknown* instance = entry.Create(entry.Context);
    if (!instance) return kResultFalse;
    const tresult result = instance->queryInterface(iid, object);
    instance->release();
    return result == kResultOk ? kResultOk : kNoInterface;
  }
  return kInvalidArgument;
}

namespace Vst {

// --- Parameters -------------------------------------------------------------------

bool Parameter::setNormalized(ParamValue value) {
  if (!(value >= 0.0)) value = 0.0;
  if (value > 1.0) value = 1.0;
  if (value == mValue) return false;
  mValue = value;
  return true;
}

ParamValue Parameter::toPlain(ParamValue normalized) const {
  if (mInfo.stepCount <= 0) return normalized;
  return std::min<ParamValue>(mInfo.stepCount, std::floor(normalized * (mInfo.stepCount + 1)));
}

ParamValue Parameter::toNormalized(ParamValue plain) const {
  if (mInfo.stepCount <= 0) return plain;
  return plain / mInfo.stepCount;
}

Parameter* ParameterContainer::addParameter(Parameter* parameter) {
  if (!parameter) return nullptr;
  parameter->setNormalized(parameter->getInfo().defaultNormalizedValue);
  mIndex[parameter->getInfo().id] = int32(mParameters.size());
  mParameters.emplace_back(parameter);
  return parameter;
}

Parameter* ParameterContainer::addParameter(const TChar* title, const TChar* units, int32 stepCount,
                                            ParamValue defaultValue, int32 flags, ParamID id, UnitID unit) {
  ParameterInfo info{};
  info.id = id;
  CopyString16(info.title, title, 128);
  CopyString16(info.units, units, 128);
  info.stepCount = stepCount;
  info.defaultNormalizedValue = defaultValue;
  info.unitId = unit;
  info.flags = flags;
  return addParameter(new Parameter(info));
}

Parameter* ParameterContainer::getParameter(ParamID id) const {
  auto found = mIndex.find(id);
  return found == mIndex.end() ? nullptr : mParameters[size_t(found->second)].get();
}

void ParameterContainer::removeAll() {
  mParameters.clear();
  mIndex.clear();
}

// --- Buses ------------------------------------------------------------------------

Bus::Bus(const TChar* name, BusType type, int32 flags) : mType(type), mFlags(flags) {
  CopyString16(mName, name, 128);
  mActive = (flags & BusInfo::kDefaultActive) != 0;
}

bool Bus::getInfo(BusInfo& info) const {
  CopyString16(info.name, mName, 128);
  info.busType = mType;
  info.flags = uint32(mFlags);
  return true;
}

bool AudioBus::getInfo(BusInfo& info) const {
  info.channelCount = getChannelCount(mArrangement);
  return Bus::getInfo(info);
}

bool EventBus::getInfo(BusInfo& info) const {
  info.channelCount = mChannels;
  return Bus::getInfo(info);
}

int32 getChannelCount(SpeakerArrangement arrangement) { return int32(std::popcount(arrangement)); }

// --- Controller bases --------------------------------------------------------------

bool ComponentBase::isTypeOf(const char* name, bool askBaseClass) const {
  if (name && std::strcmp(name, "ComponentBase") == 0) return true;
  return askBaseClass && FObject::isTypeOf(name, true);
}

ComponentBase::~ComponentBase() { terminateBase(); }

tresult ComponentBase::initializeBase(FUnknown* context) {
  if (mHostContext) return kResultFalse;
  mHostContext = context;
  if (mHostContext) mHostContext->addRef();
  return kResultOk;
}

void ComponentBase::terminateBase() {
  if (mHostContext) mHostContext->release();
  mHostContext = nullptr;
}

bool EditController::isTypeOf(const char* name, bool askBaseClass) const {
  if (name && std::strcmp(name, "EditController") == 0) return true;
  return askBaseClass && ComponentBase::isTypeOf(name, true);
}

EditController::~EditController() {
  if (componentHandler) componentHandler->release();
  componentHandler = nullptr;
}

tresult EditController::queryInterface(const TUID iid, void** object) {
  if (!object) return kInvalidArgument;
  if (QueryAs<IEditController>(iid, object, this) || QueryAs<IEditController2>(iid, object, this))
    return kResultOk;
  if (IPluginBase::iid.Equals(iid)) {
    addRef();
    *object = static_cast<IPluginBase*>(static_cast<IEditController*>(this));
    return kResultOk;
  }
  return ComponentBase::queryInterface(iid, object);
}

tresult EditController::terminate() {
  parameters.removeAll();
  if (componentHandler) componentHandler->release();
  componentHandler = nullptr;
  terminateBase();
  return kResultOk;
}

tresult EditController::getParameterInfo(int32 index, ParameterInfo& info) {
  Parameter* parameter = parameters.getParameterByIndex(index);
  if (!parameter) return kResultFalse;
  info = parameter->getInfo();
  return kResultOk;
}

ParamValue EditController::normalizedParamToPlain(ParamID id, ParamValue value) {
  Parameter* parameter = parameters.getParameter(id);
  return parameter ? parameter->toPlain(value) : value;
}

ParamValue EditController::plainParamToNormalized(ParamID id, ParamValue value) {
  Parameter* parameter = parameters.getParameter(id);
  return parameter ? parameter->toNormalized(value) : value;
}

ParamValue EditController::getParamNormalized(ParamID id) {
  Parameter* parameter = parameters.getParameter(id);
  return parameter ? parameter->getNormalized() : 0.0;
}

tresult EditController::setParamNormalized(ParamID id, ParamValue value) {
  Parameter* parameter = parameters.getParameter(id);
  if (!parameter) return kResultFalse;
  parameter->setNormalized(value);
  return kResultOk;
}

tresult EditController::setComponentHandler(IComponentHandler* handler) {
  if (handler == componentHandler) return kResultTrue;
  if (componentHandler) componentHandler->release();
  componentHandler = handler;
  if (componentHandler) componentHandler->addRef();
  return kResultTrue;
}

bool EditControllerEx1::isTypeOf(const char* name, bool askBaseClass) const {
  if (name && std::strcmp(name, "EditControllerEx1") == 0) return true;
  return askBaseClass && EditController::isTypeOf(name, true);
}

tresult EditControllerEx1::queryInterface(const TUID iid, void** object) {
  if (object && QueryAs<IUnitInfo>(iid, object, this)) return kResultOk;
  return EditController::queryInterface(iid, object);
}

}  // namespace Vst

// --- CPluginView ----------------------------------------------------------------

bool CPluginView::isTypeOf(const char* name, bool askBaseClass) const {
  if (name && std::strcmp(name, "CPluginView") == 0) return true;
  return askBaseClass && FObject::isTypeOf(name, true);
}

tresult CPluginView::queryInterface(const TUID iid, void** object) {
  if (object && QueryAs<IPlugView>(iid, object, this)) return kResultOk;
  return FObject::queryInterface(iid, object);
}

}  // namespace Steinberg
