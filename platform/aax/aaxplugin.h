#pragma once
// The plug-in half of our AAX kit stand-in: strings, parameters with
// tapers and displays, the parameter manager, the packet dispatcher, the
// effect-parameters base (with the kit's own parameter chunk "elck") and
// the view base, and the registration entry's body.
//
// The kit catches nothing but the registration: an effect's overrides
// guard themselves. Parameter objects belong to the manager.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "aax/aaxinterfaces.h"

// A text of at most MaxLength characters.
class AAX_CString : public AAX_IString {
public:
  explicit AAX_CString(uint32_t maxLength = 255, const char* text = "") : mMax(maxLength) { Set(text); }
  uint32_t Length() const override { return uint32_t(mText.size()); }
  uint32_t MaxLength() const override { return mMax; }
  const char* Get() const override { return mText.c_str(); }
  void Set(const char* text) override;

private:
  uint32_t mMax;
  std::string mText;
};

// --- Tapers and displays ---------------------------------------------------------

template <class T>
class AAX_ITaperDelegate {
public:
  virtual ~AAX_ITaperDelegate() = default;
  virtual double RealToNormalized(T value) const = 0;
  virtual T NormalizedToReal(double value) const = 0;
};

template <class T>
class AAX_IDisplayDelegate {
public:
  virtual ~AAX_IDisplayDelegate() = default;
  virtual bool ValueToString(T value, int32_t maxLength, AAX_IString* text) const = 0;
};

// Linear between min and max; values outside are mapped, not clamped.
template <class T, int32_t RealPrecision = 0>
class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T> {
public:
  AAX_CLinearTaperDelegate(T minimum = T(0), T maximum = T(1)) : mMin(minimum), mMax(maximum) {}
  double RealToNormalized(T value) const override {
    return mMax == mMin ? 0.0 : (double(value) - double(mMin)) / (double(mMax) - double(mMin));
  }
  T NormalizedToReal(double value) const override { return T(double(mMin) + value * (double(mMax) - double(mMin))); }

private:
  T mMin, mMax;
};

template <class T>
class AAX_CBinaryTaperDelegate : public AAX_ITaperDelegate<T> {
public:
  double RealToNormalized(T value) const override { return value ? 1.0 : 0.0; }
  T NormalizedToReal(double value) const override { return T(value >= 0.5); }
};

// A number with Precision digits after the point.
template <class T, uint32_t Precision = 2, uint32_t SpaceAfter = 0>
class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
  bool ValueToString(T value, int32_t maxLength, AAX_IString* text) const override;
};

template <class T>
class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
  AAX_CBinaryDisplayDelegate(const char* falseText, const char* trueText) : mFalse(falseText), mTrue(trueText) {}
  bool ValueToString(T value, int32_t maxLength, AAX_IString* text) const override;

private:
  std::string mFalse, mTrue;
};

// --- Parameters ------------------------------------------------------------------

class AAX_IParameter {
public:
  AAX_IParameter(const char* id, const char* name, bool automatable)
      : mID(id ? id : ""), mName(name ? name : ""), mAutomatable(automatable) {}
  virtual ~AAX_IParameter() = default;
  AAX_IParameter(const AAX_IParameter&) = delete;
  AAX_IParameter& operator=(const AAX_IParameter&) = delete;

  const char* Identifier() const { return mID.c_str(); }
  const char* Name() const { return mName.c_str(); }
  bool Automatable() const { return mAutomatable; }
  void SetNumberOfSteps(uint32_t steps) { mSteps = steps; }
  uint32_t GetNumberOfSteps() const { return mSteps; }
  void SetType(int32_t type) { mType = type; }
  int32_t GetType() const { return mType; }
  double GetNormalizedValue() const { return mValue.load(std::memory_order_relaxed); }
  virtual double GetNormalizedDefault() const = 0;
  // Through the automation delegate (touch, request, release), or taken at
  // once without one.
  void SetNormalizedValue(double value);
  // The value as the host confirms it.
  void UpdateNormalizedValue(double value) { mValue.store(value, std::memory_order_relaxed); }
  // A value in the parameter's own units, through the taper.
  virtual void SetValueWithFloat(float value) = 0;
  virtual bool GetValueString(double normalized, int32_t maxLength, AAX_IString* text) const = 0;
  void SetAutomationDelegate(AAX_IAutomationDelegate* delegate) { mDelegate = delegate; }
  void Touch();
  void Release();

protected:
  std::string mID, mName;
  bool mAutomatable;
  uint32_t mSteps = 128;
  int32_t mType = AAX_eParameterType_Continuous;
  // A host sets values from its automation thread while the audio thread
  // reads them.
  std::atomic<double> mValue{0.0};
  AAX_IAutomationDelegate* mDelegate = nullptr;
};

template <class T>
class AAX_CParameter : public AAX_IParameter {
public:
  // Keeps copies of the taper and the display.
  template <class Taper, class Display>
  AAX_CParameter(const char* id, const char* name, T defaultValue, const Taper& taper, const Display& display,
                 bool automatable)
      : AAX_IParameter(id, name, automatable),
        mTaper(new Taper(taper)),
        mDisplay(new Display(display)),
        mDefault(mTaper->RealToNormalized(defaultValue)) {
    mValue = mDefault;
  }
  double GetNormalizedDefault() const override { return mDefault; }
  void SetValueWithFloat(float value) override { SetNormalizedValue(mTaper->RealToNormalized(T(value))); }
  bool GetValueString(double normalized, int32_t maxLength, AAX_IString* text) const override {
    return mDisplay->ValueToString(mTaper->NormalizedToReal(normalized), maxLength, text);
  }

private:
  std::unique_ptr<AAX_ITaperDelegate<T>> mTaper;
  std::unique_ptr<AAX_IDisplayDelegate<T>> mDisplay;
  double mDefault;
};

class AAX_CParameterManager {
public:
  // Takes the parameter over.
  void AddParameter(AAX_IParameter* parameter);
  int32_t NumParameters() const { return int32_t(mParameters.size()); }
  AAX_IParameter* GetParameter(int32_t index) const;
  AAX_IParameter* GetParameterByID(AAX_CParamID id) const;
  int32_t GetParameterIndex(AAX_CParamID id) const;
  void SetAutomationDelegate(AAX_IAutomationDelegate* delegate);

private:
  std::vector<std::unique_ptr<AAX_IParameter>> mParameters;
  AAX_IAutomationDelegate* mDelegate = nullptr;
};

// Posts parameter values to context fields through the controller.
class AAX_CPacketDispatcher {
public:
  using Generator = void (*)(const AAX_IParameter& parameter, float& value);
  // The parameter's normalized value as one float.
  static void GenerateSingleValuePacket(const AAX_IParameter& parameter, float& value);

  void Initialize(AAX_IController* controller, AAX_CParameterManager* manager) {
    mController = controller;
    mManager = manager;
  }
  AAX_Result RegisterPacket(AAX_CParamID id, AAX_CFieldIndex field, Generator generator);
  // Posts every packet registered for the parameter.
  AAX_Result SetDirty(AAX_CParamID id);

private:
  struct Registration {
    std::string ID;
    AAX_CFieldIndex Field;
    Generator Make;
  };
  std::vector<Registration> mRegistrations;
  AAX_IController* mController = nullptr;
  AAX_CParameterManager* mManager = nullptr;
};

// --- Effect parameters -------------------------------------------------------------

// The object a host holds per instance (procedure 0 makes it).
class AAX_IEffectParameters {
public:
  virtual ~AAX_IEffectParameters() = default;
  virtual AAX_Result Initialize(AAX_IController* controller, AAX_IAutomationDelegate* delegate) = 0;
  virtual AAX_Result Uninitialize() = 0;
  virtual AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size) = 0;
  virtual AAX_Result GetNumberOfParameters(int32_t* count) const = 0;
  virtual AAX_Result GetMasterBypassParameter(AAX_IString* id) const = 0;
  virtual AAX_Result GetParameterIDFromIndex(int32_t index, AAX_IString* id) const = 0;
  virtual AAX_Result GetParameterIndex(AAX_CParamID id, int32_t* index) const = 0;
  virtual AAX_Result GetParameterIsAutomatable(AAX_CParamID id, AAX_CBoolean* automatable) const = 0;
  virtual AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps) const = 0;
  virtual AAX_Result GetParameterType(AAX_CParamID id, int32_t* type) const = 0;
  virtual AAX_Result GetParameterName(AAX_CParamID id, AAX_IString* name) const = 0;
  virtual AAX_Result GetParameterNameOfLength(AAX_CParamID id, AAX_IString* name, int32_t length) const = 0;
  virtual AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const = 0;
  virtual AAX_Result GetParameterStringFromValue(AAX_CParamID id, double value, AAX_IString* text,
                                                 int32_t maxLength) const = 0;
  virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const = 0;
  virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) = 0;
  virtual AAX_Result SetParameterNormalizedRelative(AAX_CParamID id, double change) = 0;
  virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, int32_t source) = 0;
  virtual AAX_Result TouchParameter(AAX_CParamID id) = 0;
  virtual AAX_Result ReleaseParameter(AAX_CParamID id) = 0;
  virtual AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const = 0;
  virtual AAX_Result GetNumberOfChunks(int32_t* count) const = 0;
  virtual AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const = 0;
  virtual AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) const = 0;
  virtual AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const = 0;
  virtual AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) = 0;
};

// The kit's implementation: a parameter manager, a packet dispatcher and
// one chunk of its own ("elck": every parameter's identifier and value).
class AAX_CEffectParameters : public AAX_IEffectParameters {
public:
  static constexpr AAX_CTypeID ParameterChunkID = AAX_FourCC("elck");

  AAX_CEffectParameters() = default;
  // Keeps the host's objects and runs EffectInit.
  AAX_Result Initialize(AAX_IController* controller, AAX_IAutomationDelegate* delegate) override;
  AAX_Result Uninitialize() override;
  virtual AAX_Result EffectInit() { return AAX_SUCCESS; }
  AAX_Result NotificationReceived(AAX_CTypeID, const void*, uint32_t) override { return AAX_SUCCESS; }

  AAX_Result GetNumberOfParameters(int32_t* count) const override;
  AAX_Result GetMasterBypassParameter(AAX_IString* id) const override;
  AAX_Result GetParameterIDFromIndex(int32_t index, AAX_IString* id) const override;
  AAX_Result GetParameterIndex(AAX_CParamID id, int32_t* index) const override;
  AAX_Result GetParameterIsAutomatable(AAX_CParamID id, AAX_CBoolean* automatable) const override;
  AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps) const override;
  AAX_Result GetParameterType(AAX_CParamID id, int32_t* type) const override;
  AAX_Result GetParameterName(AAX_CParamID id, AAX_IString* name) const override;
  AAX_Result GetParameterNameOfLength(AAX_CParamID id, AAX_IString* name, int32_t length) const override;
  AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const override;
  AAX_Result GetParameterStringFromValue(AAX_CParamID id, double value, AAX_IString* text,
                                         int32_t maxLength) const override;
  AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const override;
  AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) override;
  AAX_Result SetParameterNormalizedRelative(AAX_CParamID id, double change) override;
  // The parameter takes the value and its packets are posted.
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, int32_t source) override;
  AAX_Result TouchParameter(AAX_CParamID id) override;
  AAX_Result ReleaseParameter(AAX_CParamID id) override;
  // Clears the field's data.
  AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const override;
  AAX_Result GetNumberOfChunks(int32_t* count) const override;
  AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const override;
  AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) const override;
  // Writes at most the chunk's incoming size (else -20008).
  AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const override;
  // A damaged chunk gives -20008 and changes nothing.
  AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;

  AAX_IController* Controller() const { return mController; }
  AAX_ITransport* Transport() const { return mController ? mController->GetTransport() : nullptr; }
  AAX_IAutomationDelegate* AutomationDelegate() const { return mAutomationDelegate; }

protected:
  AAX_CParameterManager mParameterManager;
  AAX_CPacketDispatcher mPacketDispatcher;

private:
  std::vector<char> ParameterChunk() const;
  AAX_IController* mController = nullptr;
  AAX_IAutomationDelegate* mAutomationDelegate = nullptr;
};

// --- View --------------------------------------------------------------------------

// The view object a host holds (procedure 1 makes it).
class AAX_IEffectGUI {
public:
  virtual ~AAX_IEffectGUI() = default;
  virtual AAX_Result Initialize(AAX_IEffectParameters* parameters, AAX_IController* controller) = 0;
  virtual AAX_Result Uninitialize() = 0;
  virtual AAX_Result SetViewContainer(AAX_IViewContainer* container) = 0;
  virtual AAX_Result GetViewSize(AAX_Point* size) const = 0;
  virtual AAX_Result Draw(AAX_Point* topLeft, AAX_Point* bottomRight) const = 0;
  virtual AAX_Result TimerWakeup() = 0;
  virtual AAX_Result ParameterUpdated(AAX_CParamID id) = 0;
  virtual AAX_Result SetControlHighlightInfo(AAX_CParamID id, AAX_CBoolean highlighted, int32_t color) = 0;
};

class AAX_CEffectGUI : public AAX_IEffectGUI {
public:
  AAX_CEffectGUI() = default;
  // Keeps the objects and calls CreateViewContents.
  AAX_Result Initialize(AAX_IEffectParameters* parameters, AAX_IController* controller) override;
  // DeleteViewContainer when a container is set; forgets the objects.
  AAX_Result Uninitialize() override;
  // With a container: CreateViewContainer, then UpdateAllParameters;
  // with null: DeleteViewContainer.
  AAX_Result SetViewContainer(AAX_IViewContainer* container) override;
  AAX_Result GetViewSize(AAX_Point*) const override { return AAX_SUCCESS; }
  AAX_Result Draw(AAX_Point*, AAX_Point*) const override { return AAX_SUCCESS; }
  AAX_Result TimerWakeup() override { return AAX_SUCCESS; }
  AAX_Result ParameterUpdated(AAX_CParamID) override { return AAX_SUCCESS; }
  AAX_Result SetControlHighlightInfo(AAX_CParamID, AAX_CBoolean, int32_t) override { return AAX_SUCCESS; }

  AAX_IEffectParameters* GetEffectParameters() const { return mEffectParameters; }
  AAX_IViewContainer* GetViewContainer() const { return mViewContainer; }
  void* GetViewContainerPtr() const { return mViewContainer ? mViewContainer->GetPtr() : nullptr; }
  int32_t GetViewContainerType() const {
    return mViewContainer ? mViewContainer->GetType() : int32_t(AAX_eViewContainer_Type_NULL);
  }
  AAX_IController* GetController() const { return mController; }

protected:
  virtual void CreateViewContents() = 0;
  virtual void CreateViewContainer() = 0;
  virtual void DeleteViewContainer() = 0;
  virtual void UpdateAllParameters() {}

private:
  AAX_IEffectParameters* mEffectParameters = nullptr;
  AAX_IController* mController = nullptr;
  AAX_IViewContainer* mViewContainer = nullptr;
};

// --- Registration ------------------------------------------------------------------

// The body of a module's registration entry: runs the program's
// description into the host's collection; an exception gives -20004.
AAX_Result AAX_RegisterEffects(AAX_ICollection* collection, AAX_Result (*describe)(AAX_ICollection*));
