#include "plugin/ZPlugin.h"

ZPlugin::~ZPlugin() = default;
