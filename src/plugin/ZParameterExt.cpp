/*
 * Defines the two parameter-set base destructors out of line, both defaulted.
 */
#include "plugin/ZParameterExt.h"

ZParameterExt::~ZParameterExt() = default;
ZParameterMultiHost::~ZParameterMultiHost() = default;
