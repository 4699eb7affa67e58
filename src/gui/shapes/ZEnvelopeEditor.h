#pragma once
// ZEnvelopeEditor: a top-level window over its parent's window that edits
// one envelope in place, in the graph editor "EnvelopeEditorGraph" with
// percent axes, OK and Cancel, and the "zenvelope" preset buttons in its
// caption. Every edit acts on the envelope at once and fires the window's
// OnChange; OK keeps the edits, Cancel puts back the copy taken by Init
// and notifies once more.
//
// User-interface thread. Construction allocates and throws what making the
// system window, the editor and the buttons throws. The envelope belongs to
// the caller and must outlive the window.
#include "dsp/ZEnvelope.h"
#include "gui/ZControl.h"
#include "gui/graphs/ZAxisRenderer.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/graphs/ZLineGraph.h"
#include "gui/shapes/ZEnvelopeGraph.h"
#include "gui/shapes/ZEnvelopeGraphPresetManager.h"

class ZEnvelopeEditor : public ZWindow {
public:
  ZEnvelopeEditor(ZControl& parent, const ZStringT<60>& name, const ZStringT<60>& caption, ZEnvelope& envelope);
  // The preset manager, the graph, the indicator, the renderers and the
  // backup go before the control and its editor.
  ~ZEnvelopeEditor() override;

  // Takes the backup and builds the window's contents; run once by the
  // constructor.
  void Init();
  // The edits stay (the button closes the window itself).
  void OnOk(ZOnClickParams& params);
  // The backup back into the envelope under its lock (exclusive, waiting),
  // then one change notification at once.
  void OnCancel(ZOnClickParams& params);

  ZEnvelope& GetEnvelope() { return Edited; }

  // The envelope as it was when Init ran.
  ZEnvelope Backup;
  ZAxisRendererPercents XAxisRenderer;
  ZAxisRendererPercents YAxisRenderer;
  // A white half-transparent position line over the graph's values, for
  // owners to show; not in the editor.
  ZLineGraphIndicatorVertical<1> Indicator;
  // Shows the edited envelope without owning it.
  ZEnvelopeGraph Graph;
  // A child of the window.
  ZGraphEditor* Editor = nullptr;
  ZButton* OkButton = nullptr;
  ZButton* CancelButton = nullptr;
  ZEnvelopeGraphPresetManager PresetManager;

private:
  // Every change event of the envelope is a change of the window.
  void OnEnvelopeItemChanged(ZOnItemParams<int>& params);

  ZEnvelope& Edited;
};
