#include "plugin/ZAudioPlugin.h"

ZAudioPlugin::~ZAudioPlugin() = default;
