/*
 * Compiles the log-frequency text-by-value parameter and its double base here.
 */
#include "plugin/ZParameterTextByValue.h"

template class ZParameterDoubleT<ZValueParameterTextByValueT<ZValueFrequencyLog>, double>;
template class ZParameterTextByValueT<ZValueFrequencyLog>;
