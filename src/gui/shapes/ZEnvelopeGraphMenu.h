#pragma once
// ZEnvelopeGraphMenu: the modal context window of an envelope graph. It
// acts on a list of the graph's points (borrowed from the caller, who keeps
// it alive): their locked flag, curve type, curvature and smoothing
// options; the envelope's drawing mode, grid snapping and grid units; tool
// buttons for inserting, clearing and generating points; envelope presets
// in its caption. Every change acts on the envelope at once.
//
// User-interface thread only. Point changes are made under the envelope's
// synchronizer (waiting, exclusive), released before the change event
// fires. No handler lets an exception out: a ZException is dropped, any
// other exception reported as a system exception with the handler's name.
#include "core/ZArray.h"
#include "core/ZList.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZVector2D.h"
#include "gui/ZControl.h"
#include "gui/shapes/ZEnvelopeGraphPresetManager.h"

class ZButton;
class ZCheckBoxWithInfo;
class ZEnvelope;
class ZEnvelopeGraph;
class ZGraphEditor;
class ZSelector;
struct ZEnvelopeItem;

class ZEnvelopeGraphMenu : public ZWindowMenu {
public:
  class ZSampleLevelAnalyzer;
  // The formula box behind "Expression evaluator" (ZExpressionEvaluator.h).
  class ZExpressionEvaluator;

  // Modal results of the rows that end the run.
  static constexpr int InsertPoints = 10, ClearPoints = 12;
  static constexpr int IconSize = 48;
  static constexpr int IconCount = 13;

  // Builds the window; a ZException while building leaves it as far as it
  // got. Throws what making the system window throws.
  ZEnvelopeGraphMenu(ZGraphEditor& editor, ZEnvelopeGraph& graph, const ZVector2DT<int>& position,
                     ZPointerList<ZEnvelopeItem, 8>& points, char insert);
  ~ZEnvelopeGraphMenu() override;

  // Runs the window modally; 10 inserts a point at the click position, 12
  // deletes the listed points that are neither X nor Y fixed.
  void ExecuteMenu();

  // Draws the curve-type icon of type (0 .. 12) into mask, created 48 x 48.
  static void DrawIcon(ZAlphaMask& mask, int type);

  void OnGlobalChange(ZOnNotifyParams& params);
  void OnLockChange(ZOnNotifyParams& params);
  // params.Data: 0 for the X axis, 1 for Y.
  void OnUnitsOverride(ZOnNotifyParams& params);
  void OnStepSequencer(ZOnNotifyParams& params);
  void OnDistribute(ZOnNotifyParams& params);
  void OnRandomize(ZOnNotifyParams& params);
  void OnInvertX(ZOnNotifyParams& params);
  void OnInvertY(ZOnNotifyParams& params);
  void OnExportCSV(ZOnNotifyParams& params);
  void OnImportCSV(ZOnNotifyParams& params);
  void OnExpression(ZOnNotifyParams& params);
  void OnAnalyseAudio(ZOnNotifyParams& params);
  void OnCurvatureChange(ZOnNotifyParams& params);
  void OnClearCurvature(ZOnNotifyParams& params);
  void OnIntegralCurvature(ZOnNotifyParams& params);
  void OnLockSidesChange(ZOnNotifyParams& params);
  void OnProportionalChange(ZOnNotifyParams& params);
  void OnSmoothnessCheckChange(ZOnNotifyParams& params);
  void OnClearSmoothing(ZOnNotifyParams& params);

  ZGraphEditor& Editor;
  ZEnvelope* Envelope;
  ZEnvelopeGraph& Graph;
  ZPointerList<ZEnvelopeItem, 8>& Points;
  ZVector2DT<int> Position;
  char Insert;
  int LockedCount = 0;
  ZCheckBoxWithInfo* DrawingModeCheck = nullptr;
  ZCheckBoxWithInfo* SnapXCheck = nullptr;
  ZCheckBoxWithInfo* SnapYCheck = nullptr;
  ZCheckBoxWithInfo* LockedCheck = nullptr;
  ZSelector* CurveTypeSelector = nullptr;
  ZCaptionButton* IntegralCurvatureButton = nullptr;
  ZCaptionButton* ProportionalButton = nullptr;
  ZCaptionButton* LockSidesButton = nullptr;
  ZCaptionButton* FasterSmoothingButton = nullptr;
  ZArray<ZAlphaMask, IconCount> Icons;
  ZEnvelopeGraphPresetManager PresetManager;

private:
  void Build();
  void BuildPanels();
  // Runs change on every listed point under the envelope's lock, then
  // notifies.
  template <class Change>
  void ChangePoints(const char* where, Change&& change);
  // Counts the change, fires the envelope's change event, repaints.
  void Notify();
  template <void (ZEnvelopeGraphMenu::*Handler)(ZOnNotifyParams&), int Data = 0>
  void OnClickForward(ZOnClickParams& params);
  template <void (ZEnvelopeGraphMenu::*Handler)(ZOnNotifyParams&)>
  void OnCaptionForward(ZOnItemParams<ZCaptionButton*>& params);
  template <void (ZEnvelopeGraphMenu::*Handler)(ZOnNotifyParams&)>
  ZButton* AddToolButton(ZLayout& row, const char* id, const char* text, const ZStringT<60>& help, bool large);
  void Perform(ZModalValue result);
};
