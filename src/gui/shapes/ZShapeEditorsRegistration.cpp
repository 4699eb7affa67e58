// The shape editors' definition creators, registered with the loader at
// start-up wherever this library is linked (the library's link options keep
// this object in through the anchor below).
#include "dsp/ZEnvelope.h"
#include "gui/definitions/ZControlXmlLoader.h"
#include "gui/shapes/ZEnvelopeEditorControl.h"
#include "gui/shapes/ZOscillatorEditor.h"

// An enabled editor of its own envelope, a straight line from 0 to 1 until
// the definition changes it.
template <>
ZEnvelopeEditorControlEnabled* ZControlXmlLoader::Construct<ZEnvelopeEditorControlEnabled>::Control(
    ZControl& parent) {
  auto* control = new ZEnvelopeEditorControlEnabled(parent, ZStringT<60>(), nullptr, 0, 0);
  control->SetEnabled(true);
  control->Graph.GetEnvelope()->AddEnvelopePoints(0.0, 1.0);
  return control;
}

namespace {

void RegisterShapeEditors(ZControlXmlLoader& loader) {
  loader.RegisterControl<ZEnvelopeEditorControlEnabled>("grapheditor");
  loader.RegisterControl<ZOscillatorEditor>("signalgeneratoreditor");
}

}  // namespace

extern "C" const bool ZShapeEditorsRegistered = ZControlXmlLoader::AddRegistration(RegisterShapeEditors);
