// The AAX kit's plug-in half.
#include "aax/aaxplugin.h"

#include <cmath>
#include <cstdio>
#include <cstring>

void AAX_CString::Set(const char* text) {
  mText.assign(text ? text : "");
  if (mText.size() > mMax) mText.resize(mMax);
}

template <class T, uint32_t Precision, uint32_t SpaceAfter>
bool AAX_CNumberDisplayDelegate<T, Precision, SpaceAfter>::ValueToString(T value, int32_t maxLength,
                                                                        AAX_IString* text) const {
  if (!text) return false;
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%.*f", int(Precision), double(value));
  if (maxLength >= 0 && maxLength < int32_t(sizeof(buffer))) buffer[maxLength] = 0;
  text->Set(buffer);
  return true;
}

template <class T>
bool AAX_CBinaryDisplayDelegate<T>::ValueToString(T value, int32_t maxLength, AAX_IString* text) const {
  if (!text) return false;
  std::string shown = value ? mTrue : mFalse;
  if (maxLength >= 0 && shown.size() > size_t(maxLength)) shown.resize(size_t(maxLength));
  text->Set(shown.c_str());
  return true;
}

template class AAX_CNumberDisplayDelegate<float, 3u, 0u>;
template class AAX_CNumberDisplayDelegate<float, 2u, 0u>;
template class AAX_CBinaryDisplayDelegate<bool>;

// --- Parameters ----------------------------------------------------------------------

void AAX_IParameter::SetNormalizedValue(double value) {
  if (!mDelegate) {
    mValue.store(value, std::memory_order_relaxed);
    return;
  }
  mDelegate->PostTouchRequest(Identifier());
  mDelegate->PostSetValueRequest(Identifier(), value);
  mDelegate->PostReleaseRequest(Identifier());
}

void AAX_IParameter::Touch() {
  if (mDelegate) mDelegate->PostTouchRequest(Identifier());
}

void AAX_IParameter::Release() {
  if (mDelegate) mDelegate->PostReleaseRequest(Identifier());
}

void AAX_CParameterManager::AddParameter(AAX_IParameter* parameter) {
  if (!parameter) return;
  parameter->SetAutomationDelegate(mDelegate);
  mParameters.emplace_back(parameter);
}

AAX_IParameter* AAX_CParameterManager::GetParameter(int32_t index) const {
  return index >= 0 && index < NumParameters() ? mParameters[size_t(index)].get() : nullptr;
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID id) const {
  return GetParameter(GetParameterIndex(id));
}

int32_t AAX_CParameterManager::GetParameterIndex(AAX_CParamID id) const {
  if (!id) return -1;
  for (size_t i = 0; i < mParameters.size(); ++i)
    if (std::strcmp(mParameters[i]->Identifier(), id) == 0) return int32_t(i);
  return -1;
}

void AAX_CParameterManager::SetAutomationDelegate(AAX_IAutomationDelegate* delegate) {
  mDelegate = delegate;
  for (auto& p : mParameters) p->SetAutomationDelegate(delegate);
}

void AAX_CPacketDispatcher::GenerateSingleValuePacket(const AAX_IParameter& parameter, float& value) {
  value = float(parameter.GetNormalizedValue());
}

AAX_Result AAX_CPacketDispatcher::RegisterPacket(AAX_CParamID id, AAX_CFieldIndex field, Generator generator) {
  if (!id || !generator) return AAX_ERROR_NULL_OBJECT;
  mRegistrations.push_back(Registration{id, field, generator});
  return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::SetDirty(AAX_CParamID id) {
  if (!id || !mController || !mManager) return AAX_SUCCESS;
  const AAX_IParameter* parameter = mManager->GetParameterByID(id);
  if (!parameter) return AAX_SUCCESS;
  for (const Registration& r : mRegistrations) {
    if (r.ID != id) continue;
    float value = 0.0f;
    r.Make(*parameter, value);
    mController->PostPacket(r.Field, &value, sizeof(value));
  }
  return AAX_SUCCESS;
}

// --- Effect parameters -------------------------------------------------------------

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller, AAX_IAutomationDelegate* delegate) {
  mController = controller;
  mAutomationDelegate = delegate;
  mParameterManager.SetAutomationDelegate(delegate);
  mPacketDispatcher.Initialize(controller, &mParameterManager);
  return EffectInit();
}

AAX_Result AAX_CEffectParameters::Uninitialize() {
  mParameterManager.SetAutomationDelegate(nullptr);
  mPacketDispatcher.Initialize(nullptr, nullptr);
  mController = nullptr;
  mAutomationDelegate = nullptr;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(int32_t* count) const {
  if (!count) return AAX_ERROR_NULL_OBJECT;
  *count = mParameterManager.NumParameters();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetMasterBypassParameter(AAX_IString* id) const {
  if (!id) return AAX_ERROR_NULL_OBJECT;
  id->Set(cDefaultMasterBypassID);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(int32_t index, AAX_IString* id) const {
  const AAX_IParameter* p = mParameterManager.GetParameter(index);
  if (!p || !id) return AAX_ERROR_INVALID_PARAMETER_ID;
  id->Set(p->Identifier());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIndex(AAX_CParamID id, int32_t* index) const {
  if (!index) return AAX_ERROR_NULL_OBJECT;
  *index = mParameterManager.GetParameterIndex(id);
  return *index < 0 ? AAX_ERROR_INVALID_PARAMETER_ID : AAX_SUCCESS;
}

#define ZAAX_KIT_PARAMETER(p)                                  \
  const AAX_IParameter* p = mParameterManager.GetParameterByID(id); \
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID

AAX_Result AAX_CEffectParameters::GetParameterIsAutomatable(AAX_CParamID id, AAX_CBoolean* automatable) const {
  ZAAX_KIT_PARAMETER(p);
  if (automatable) *automatable = p->Automatable();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps) const {
  ZAAX_KIT_PARAMETER(p);
  if (steps) *steps = int32_t(p->GetNumberOfSteps());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterType(AAX_CParamID id, int32_t* type) const {
  ZAAX_KIT_PARAMETER(p);
  if (type) *type = p->GetType();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterName(AAX_CParamID id, AAX_IString* name) const {
  ZAAX_KIT_PARAMETER(p);
  if (name) name->Set(p->Name());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNameOfLength(AAX_CParamID id, AAX_IString* name,
                                                           int32_t length) const {
  ZAAX_KIT_PARAMETER(p);
  if (name) name->Set(std::string(p->Name()).substr(0, size_t(length < 0 ? 0 : length)).c_str());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const {
  ZAAX_KIT_PARAMETER(p);
  if (value) *value = p->GetNormalizedDefault();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterStringFromValue(AAX_CParamID id, double value, AAX_IString* text,
                                                              int32_t maxLength) const {
  ZAAX_KIT_PARAMETER(p);
  p->GetValueString(value, maxLength, text);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID id, double* value) const {
  ZAAX_KIT_PARAMETER(p);
  if (value) *value = p->GetNormalizedValue();
  return AAX_SUCCESS;
}

#undef ZAAX_KIT_PARAMETER

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID id, double value) {
  AAX_IParameter* p = mParameterManager.GetParameterByID(id);
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  p->SetNormalizedValue(value);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedRelative(AAX_CParamID id, double change) {
  AAX_IParameter* p = mParameterManager.GetParameterByID(id);
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  double v = p->GetNormalizedValue() + change;
  v = v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v;
  p->SetNormalizedValue(v);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value, int32_t source) {
  (void)source;
  AAX_IParameter* p = mParameterManager.GetParameterByID(id);
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  // A value that is not finite is not taken (it could not be stored).
  if (!std::isfinite(value)) return AAX_SUCCESS;
  p->UpdateNormalizedValue(value);
  mPacketDispatcher.SetDirty(id);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID id) {
  AAX_IParameter* p = mParameterManager.GetParameterByID(id);
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  p->Touch();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID id) {
  AAX_IParameter* p = mParameterManager.GetParameterByID(id);
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
  p->Release();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const {
  (void)field;
  if (data && size > 0) std::memset(data, 0, size);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* count) const {
  if (!count) return AAX_ERROR_NULL_OBJECT;
  *count = 1;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const {
  if (index != 0) return AAX_ERROR_INVALID_CHUNK_INDEX;
  if (!id) return AAX_ERROR_NULL_OBJECT;
  *id = ParameterChunkID;
  return AAX_SUCCESS;
}

// The parameter chunk: per parameter its identifier's length (one byte),
// the identifier and the normalized value (8 bytes, this machine's order).
std::vector<char> AAX_CEffectParameters::ParameterChunk() const {
  std::vector<char> bytes;
  for (int32_t i = 0; i < mParameterManager.NumParameters(); ++i) {
    const AAX_IParameter* p = mParameterManager.GetParameter(i);
    const std::string id = std::string(p->Identifier()).substr(0, 255);
    bytes.push_back(char(uint8_t(id.size())));
    bytes.insert(bytes.end(), id.begin(), id.end());
    const double value = p->GetNormalizedValue();
    const char* raw = reinterpret_cast<const char*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof(value));
  }
  return bytes;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID id, uint32_t* size) const {
  if (id != ParameterChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
  if (!size) return AAX_ERROR_NULL_OBJECT;
  *size = uint32_t(ParameterChunk().size());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const {
  if (id != ParameterChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
  if (!chunk) return AAX_ERROR_NULL_OBJECT;
  const std::vector<char> bytes = ParameterChunk();
  if (chunk->fSize < 0 || size_t(chunk->fSize) < bytes.size()) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
  if (!bytes.empty()) std::memcpy(AAX_ChunkData(chunk), bytes.data(), bytes.size());
  chunk->fSize = int32_t(bytes.size());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) {
  if (id != ParameterChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
  if (!chunk) return AAX_ERROR_NULL_OBJECT;
  if (chunk->fSize < 0) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
  const char* data = AAX_ChunkData(chunk);
  const size_t size = size_t(chunk->fSize);
  // Read all first: a damaged chunk changes nothing.
  std::vector<std::pair<AAX_IParameter*, double>> values;
  size_t at = 0;
  while (at < size) {
    const size_t length = uint8_t(data[at++]);
    if (at + length + sizeof(double) > size) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    const std::string name(data + at, length);
    at += length;
    double value = 0.0;
    std::memcpy(&value, data + at, sizeof(value));
    at += sizeof(value);
    if (!std::isfinite(value)) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    if (AAX_IParameter* p = mParameterManager.GetParameterByID(name.c_str())) values.emplace_back(p, value);
  }
  for (auto& [p, value] : values) {
    p->UpdateNormalizedValue(value);
    mPacketDispatcher.SetDirty(p->Identifier());
  }
  return AAX_SUCCESS;
}

// --- View ----------------------------------------------------------------------------

AAX_Result AAX_CEffectGUI::Initialize(AAX_IEffectParameters* parameters, AAX_IController* controller) {
  mEffectParameters = parameters;
  mController = controller;
  CreateViewContents();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize() {
  if (mViewContainer) DeleteViewContainer();
  mViewContainer = nullptr;
  mEffectParameters = nullptr;
  mController = nullptr;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container) {
  if (!container) {
    if (mViewContainer) DeleteViewContainer();
    mViewContainer = nullptr;
    return AAX_SUCCESS;
  }
  mViewContainer = container;
  CreateViewContainer();
  UpdateAllParameters();
  return AAX_SUCCESS;
}

// --- Registration ------------------------------------------------------------------

AAX_Result AAX_RegisterEffects(AAX_ICollection* collection, AAX_Result (*describe)(AAX_ICollection*)) {
  if (!collection || !describe) return AAX_ERROR_NULL_OBJECT;
  try {
    return describe(collection);
  } catch (...) {
    return AAX_ERROR_NULL_OBJECT;
  }
}
