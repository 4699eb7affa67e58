/*
 * Explicitly instantiates the gain, volume and log-stored frequency templates, matching the
 * header's extern declarations so other units reuse these instances.
 */
#include "plugin/ZParameterGain.h"

template class ZParameterGainFormT<ZValueGainCO, ZPrivate::ZDecibelGainForm>;
template class ZParameterGainFormT<ZValueVolumeSqr, ZPrivate::ZSquareRootGainForm>;
template class ZParameterGainFormT<ZValueVolume, ZPrivate::ZLinearGainForm>;
template class ZParameterGainT<ZValueGainCO>;
template class ZParameterVolumeSqrT<ZValueVolumeSqr>;
template class ZParameterVolumeT<ZValueVolume>;
template class ZParameterFrequency_StoreLogT<ZParameterDoubleT<ZPrivate::ZValueFrequencyMinOffLog, double> >;
template class ZParameterFrequency_StoreLogT<ZParameterDoubleT<ZPrivate::ZValueFrequencyMaxOffLog, double> >;
