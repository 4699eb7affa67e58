// The framework core's process-wide objects, defined in one unit so that
// they are made in this order at load and destroyed in reverse at unload.
//
// The temporary-buffer caches, the installed-face list and the global event
// processor come before the module map: modules still registered at unload
// (an Audio Unit keeps its module to the end of the process) are deleted by
// the map's destructor, and their destructors free the caches and the face
// list and may queue or remove events, so all must still exist then. The
// globals come first and go last.
#include "core/ZEvent.h"
#include "core/ZGlobals.h"
#include "core/ZModule.h"
#include "core/ZTemp.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZFont.h"
#include "dsp/ZFilterType.h"

ZGlobals ZGlobalsInstance;
ZArray<ZTemp::ZPipeline, ZTemp::ClassCount, 0> ZTemp::Pipelines;
ZTemp::ZPipeline ZTemp::PipelineUnlimited;
ZListT<ZFontDescriptor, ZItemType::Owned, 0, 0> ZFont::SystemFonts;
ZEventProcessor ZEventProcessor::Global;
ZModuleMap ModuleInstances;
ZBitmap ZFilterType::Images[12];
ZBitmap ZFilterSVFType::Images[5];
