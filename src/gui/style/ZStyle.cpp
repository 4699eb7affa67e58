#include "gui/style/ZStyle.h"

#include "data/ZResourceLibrary.h"

void ZStyle::SetResourceLibrary(ZResourceLibrary& library) { delete &library; }
