#include "dsp/kernels/ZOscillatorKernels.h"

ZOSCILLATOR_KERNELS(ZKERNEL_DEFINE_DISPATCH)

ZOscTransformFn* const ZOscTransformPtrs[ZOscTransformTypeCount] = {
    &ZOscTransform_PWMPtr,            &ZOscTransform_PWMSmoothPtr,     &ZOscTransform_PWMPaddedPtr,
    &ZOscTransform_SyncPtr,           &ZOscTransform_SyncWindowPtr,    &ZOscTransform_SyncWindowFullPtr,
    &ZOscTransform_SyncAMPtr,         &ZOscTransform_ASyncPtr,         &ZOscTransform_ASyncWindowPtr,
    &ZOscTransform_ASyncWindowFullPtr, &ZOscTransform_BendPtr,         &ZOscTransform_PhasePtr,
    &ZOscTransform_MirrorDoublePtr,   &ZOscTransform_MirrorPWMPtr,     &ZOscTransform_MirrorSmoothPtr,
    &ZOscTransform_ReversePtr,        &ZOscTransform_ReverseBlendPtr,  &ZOscTransform_InvertPtr,
    &ZOscTransform_InvertVerticalPtr, &ZOscTransform_MaximizePtr,      &ZOscTransform_ZeroUnderPtr,
    &ZOscTransform_PowerPtr,          &ZOscTransform_QuantizePtr,      &ZOscTransform_SelfAMPtr,
    &ZOscTransform_ReversedAMPtr,     &ZOscTransform_Recurse1Ptr,      &ZOscTransform_Recurse2Ptr,
    &ZOscTransform_RecurseSynced1Ptr, &ZOscTransform_RecurseSynced2Ptr,
};
