/*
 * Builds and runs a modal window for editing an envelope graph, from flag toggles and mirroring to
 * CSV exchange and audio analysis. The constructor lays out the controls; ExecuteMenu then runs
 * the window and hands its modal result to Perform, which inserts or clears points afterwards. The
 * other buttons act through their handlers while the window is open. The handlers share Envelope,
 * Graph and the list Points, whose contents decide which controls are built and which points the
 * list-based operations touch. A typical point edit locks the envelope's Synchronizer, changes
 * items, refreshes the envelope and releases the lock before Notify runs the change events and
 * redraws.
 */
#include "gui/shapes/ZEnvelopeGraphMenu.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <utility>

#include "core/ZException.h"
#include "core/ZGlobals.h"
#include "core/ZLock.h"
#include "core/ZRand.h"
#include "dsp/ZEnvelope.h"
#include "dsp/ZInterpolation.h"
#include "gui/ZLayout.h"
#include "gui/controls/ZPanel.h"
#include "gui/controls/ZSelector.h"
#include "gui/dialogs/ZButtonWithInfo.h"
#include "gui/graphs/ZGraphEditor.h"
#include "core/ZStringFormatter.h"
#include "data/ZFileStream.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/shapes/ZEnvelopeCSV.h"
#include "gui/shapes/ZEnvelopeGraph.h"
#include "gui/shapes/ZSampleLevelAnalyzer.h"
#include "gui/shapes/ZStepSequencerEditor.h"
#include "gui/style/ZStyle.h"
#include "gui/views/ZMenu.h"

namespace {

const char* const ZEnvelopeMenuHelp =
    "<name>Envelope graph menu</name> provides additional features which are used to edit the graph. Open the menu "
    "using right mouse button in the graph. Please note that if you select some points in the graph, or click on a "
    "point for example, the menu will be different and will cover only those features related to the selected set "
    "of points.";

// Starts with a space because it is appended to the finished first sentence of the export and
// import help texts.
const char* const ZEnvelopeCSVInfo =
    " CSV file is a simple text format, which has multiple lines with X and Y coordinates delimited by ';'. For "
    "example: <p>0.275;0.2<p>0.438;0.5<p>0.775;0.67";

ZStringT<60> ZEnvelopeSnapHelp(const char* name) {
  ZStringT<60> text("<name>");
  return text << ZStringT<60>(name) << ZStringT<60>("</name> activates the snap to grid feature. Alternatively you can press <control>Alt</control> "
                      "while dragging a point or selection.");
}

// Sets or clears one flag and leaves the other bits alone: flags 0101 with bit 0100 switched off
// gives 0001. The cast is needed because the bitwise operators promote uint8 to int.
void ZSetFlag(uint8& flags, uint8 bit, bool on) { flags = uint8(on ? flags | bit : flags & ~bit); }

// Icon coordinates: column l of 3 .. 45, a value y of 0 .. 1 at row 45 - 42 y.
constexpr double ZIconLeft = 3, ZIconBottom = 45, ZIconSpan = 42;

// Gives the height, 0 at the bottom and 1 at the top, of an icon's curve in column l. Column 3
// maps to t = 0, column 24 to t = 0.5 and column 45 to t = 1. Types 8 and 9 do not reach this
// function, since DrawIcon draws them from point tables and returns first.
double ZIconCurve(int type, int l) {
  const double t = (l - ZIconLeft) / ZIconSpan;
  switch (type) {
    case 0:
      return t * t;
    case 1:
      return t * t * t * t;
    case 2:
      // The two exponents are reciprocals, which gives a superellipse corner: nearly 0 for most of
      // the width, then a steep rise to 1 at the end. The max keeps rounding from passing a
      // negative base to pow, which would return NaN for a fractional exponent.
      return 1 - std::pow(std::max(0.0, 1 - std::pow(t, 14.879731724872837)), 0.06720551273974976);
    case 3: {
      ZInterpolation::BezierQuadratic b;
      b.Initialize(ZInterpolation::Point{0, 0}, ZInterpolation::Point{1, 0.6}, ZInterpolation::Point{1, 1});
      if (b.Linear) return (b.C2 * t + b.C1) * t + b.C0;
      // The curve is given by a parameter, not by its horizontal position, so the parameter s that
      // belongs to t is solved first through the square root and then put into the polynomial for
      // the height.
      const double s = b.TOffset + b.TScale * std::sqrt(std::max(0.0, b.RootSlope * t + b.RootConstant));
      return (b.C2 * s + b.C1) * s + b.C0;
    }
    case 4: {
      auto g = [](double s) { return 0.1 * s + 0.9 * s * s * s * s; };
      // The second half is the first one turned by 180 degrees about the centre. Both meet at 0.5,
      // because g(1) = 0.1 + 0.9 = 1.
      return t < 0.5 ? 0.5 * g(2 * t) : 0.5 + 0.5 * (1 - g(2 - 2 * t));
    }
    case 5:
      // Each half is a power curve with its own pair of reciprocal exponents. They join at t =
      // 0.5, where the first gives 0.5 - 0 and the second 1 - 0.5.
      if (t < 0.5) return 0.5 - 0.5 * std::pow(std::max(0.0, 1 - std::pow(2 * t, 6.578813478960581)), 0.15200309344505006);
      return 1 - 0.5 * std::pow(std::max(0.0, 1 - std::pow(2 * t - 1, 0.30102999566398114)), 3.321928094887363);
    case 6:
    case 7:
      // Runs from 0 to 1 without turning back, since the slope 9t^2 - 8t + 2 has no real root. The
      // middle lies at 0.375.
      return 3 * t * t * t - 4 * t * t + 2 * t;
    case 10: {
      // A sawtooth with a period of 14 columns, so three teeth fill the 42 columns. Column 16
      // gives 13/14, and column 17 drops back to 0.
      const double u = (l - ZIconLeft) / 14;
      return u - std::floor(u);
    }
    case 11: {
      // A triangle wave with a period of 16.8 columns, which makes 2.5 periods over the width: it
      // starts at 0 and ends at the top.
      const double u = (l - ZIconLeft) / 16.8;
      return 1 - std::fabs(2 * (u - std::floor(u)) - 1);
    }
    default:
      // A sine raised into 0 .. 1. The factor times 42 is 5 pi, or 2.5 cycles, and the shift by pi
      // / 2 makes the curve start at the bottom and end at the top.
      return 0.5 + 0.5 * std::sin((l - ZIconLeft) * 0.3739991254273563 - std::numbers::pi / 2);
  }
}

}  // namespace

// --- Icons ---------------------------------------------------------------------------

void ZEnvelopeGraphMenu::DrawIcon(ZAlphaMask& mask, int type) {
  mask.Create(ZVector2DT<int>(IconSize, IconSize));
  mask.Fill(0);
  const ZAlphaOp::Add op{255};
  ZVector2DT<double> pen(ZIconLeft, ZIconBottom);
  auto lineTo = [&](double x, double y) {
    mask.LineF<ZAlphaOp::Add>(pen, ZVector2DT<double>(x, y), op);
    pen = ZVector2DT<double>(x, y);
  };
  auto dot = [&](int x, int y) { mask.FillCircle<ZAlphaOp::Add>(ZVector2DT<int>(x, y), 2, op); };
  if (type == 8 || type == 9) {
    // Both tables rely on the pen's start at (3, 45): the stairs first run along the bottom, while
    // the pulses first go straight up the left edge. Each tread or pulse is 10.5 columns wide, a
    // quarter of the span.
    static constexpr double stairs[][2] = {{13.5, 45}, {13.5, 31.14}, {24, 31.14}, {24, 17.28},
                                           {34.5, 17.28}, {34.5, 3}, {45, 3}};
    static constexpr double pulses[][2] = {{3, 3}, {13.5, 3}, {13.5, 45}, {24, 45}, {24, 3},
                                           {34.5, 3}, {34.5, 45}, {45, 45}, {45, 3}};
    if (type == 8)
      for (const auto& p : stairs) lineTo(p[0], p[1]);
    else
      for (const auto& p : pulses) lineTo(p[0], p[1]);
    return;
  }
  double dotRow = 0;
  for (int l = 4; l <= 44; ++l) {
    const double x = l, y = ZIconBottom - ZIconSpan * ZIconCurve(type, l);
    // Column 24 is t = 0.5, so this keeps the curve's middle for the marker below. For type 0 the
    // height is 0.25, the row is 45 - 10.5 = 34.5, and the dot lands on row 34.
    if (l == 24) dotRow = y;
    if (std::fabs(x - pen.x) >= 1e-10 || std::fabs(y - pen.y) >= 1e-10) lineTo(x, y);
  }
  // The loop stops at column 44, where this curve has reached a height of only about 0.08. Without
  // the closing line the steep last rise to the top right corner would be missing.
  if (type == 2 && (pen.x != 45 || pen.y != 3)) lineTo(45, 3);
  if (type == 3) dot(45, 37);
  if (type <= 2 || type == 4 || type == 5) dot(24, int(dotRow));
}

// --- Construction ----------------------------------------------------------------------

ZEnvelopeGraphMenu::ZEnvelopeGraphMenu(ZGraphEditor& editor, ZEnvelopeGraph& graph, const ZVector2DT<int>& position,
                                       ZPointerList<ZEnvelopeItem, 8>& points, char insert)
    : ZWindowMenu(editor, ZStringT<60>("EnvelopeMenu")),
      Editor(editor),
      Envelope(graph.GetEnvelope()),
      Graph(graph),
      Points(points),
      Position(position),
      Insert(insert) {
  // Envelope may be null from here on, so the code that uses it tests it first. The controls are
  // still built in that case, with the envelope's settings shown as off.
  ZGuard("ZEnvelopeGraphMenu::ZEnvelopeGraphMenu", [this] { Build(); });
}

ZEnvelopeGraphMenu::~ZEnvelopeGraphMenu() = default;

// Adapts a button click to the handlers that take ZOnNotifyParams. Handler and Data are fixed at
// compile time, so one handler can serve several buttons: OnUnitsOverride is bound with 0 for the
// X button and 1 for the Y button.
template <void (ZEnvelopeGraphMenu::*Handler)(ZOnNotifyParams&), int Data>
void ZEnvelopeGraphMenu::OnClickForward(ZOnClickParams& params) {
  ZOnNotifyParams notify(params.Control, Data);
  (this->*Handler)(notify);
}

// Does the same for caption buttons. The menu itself is passed as the sender, which is enough
// because the handlers bound this way ignore their argument and read the switch state from the
// stored button pointer.
template <void (ZEnvelopeGraphMenu::*Handler)(ZOnNotifyParams&)>
void ZEnvelopeGraphMenu::OnCaptionForward(ZOnItemParams<ZCaptionButton*>&) {
  ZOnNotifyParams notify(this);
  (this->*Handler)(notify);
}

// Creates a button, binds its click to Handler and appends it to the row, so the order of the
// calls in Build is the order of the buttons.
template <void (ZEnvelopeGraphMenu::*Handler)(ZOnNotifyParams&)>
ZButton* ZEnvelopeGraphMenu::AddToolButton(ZLayout& row, const char* id, const char* text,
                                           const ZStringT<60>& help, bool large) {
  auto* button = new ZButton(*this, ZStringT<60>(id), ZContent(text));
  if (large) button->SetFont(ZStdFont::Large1);
  button->SetHelpMessage(help);
  button->OnButtonClick.Add(this, &ZEnvelopeGraphMenu::OnClickForward<Handler>);
  row.Add(*button);
  return button;
}

// Creates the controls from top to bottom, called once by the constructor. What appears depends on
// the length of Points: clearing, randomizing, mirroring and the two panels need at least one
// listed point, distributing needs three.
void ZEnvelopeGraphMenu::Build() {
  SetHelpMessage(ZStringT<60>(ZEnvelopeMenuHelp));
  PresetManager.Initialize(Graph, this);
  PresetManager.CreateCaptionButtonRandom(*this, true, true);
  PresetManager.CreateCaptionButton(*this, 1, false, true, true);
  PresetManager.CreateCaptionButtonsCopyPaste(*this);
  // Changes made by the preset manager go through the same handler as the check boxes, which
  // redraws the graph and refills Points from its present selection.
  PresetManager.OnChange.Add(this, &ZEnvelopeGraphMenu::OnGlobalChange);

  const int listed = Points.GetCount();
  // Counted before the check boxes are made, because the Locked box starts ticked when the count
  // equals the number of listed points. With 3 of 5 points locked it starts clear.
  for (ZEnvelopeItem* p : Points)
    if (p->flags & ZEnvelopeItem::Locked) ++LockedCount;
  const int envelopeCount = Envelope ? Envelope->GetCount() : 0;
  // The whole-envelope case is tested first, so the single point of a one-point envelope is
  // captioned as all points and not as one point.
  if (listed == envelopeCount)
    SetCaption(ZStringT<60>("Properties of all points"), ZCaptionType::Normal);
  else if (listed == 1)
    SetCaption(ZStringT<60>("Point properties"), ZCaptionType::Normal);
  else
    SetCaption(ZStringT<60>(ZStringT<60>::Format("Properties of {0} points").arg(listed)), ZCaptionType::Normal);
  ControlType = ZControlType::Window;
  CreateCloseButton(ZContent());

  auto state = [](bool value) { return ZTypeStorage<char, char>(char(value ? 1 : 0), 1); };
  // Row 1: drawing mode and the points' lock.
  auto* row1 = new ZLayoutTop(*this);
  DrawingModeCheck = new ZCheckBoxWithInfo(
      *this, ZStringT<60>("DrawingMode"), ZStringT<60>("Drawing mode"),
      ZStringT<60>("Drawing mode hides smoothing and curvatures and lets you draw the shape."),
      state(Envelope && Envelope->DrawingMode));
  DrawingModeCheck->OnChange.Add(this, &ZEnvelopeGraphMenu::OnGlobalChange);
  row1->Add(*DrawingModeCheck);
  LockedCheck = new ZCheckBoxWithInfo(*this, ZStringT<60>("Locked"), ZStringT<60>("Locked"),
                                      ZStringT<60>("Locked points cannot be moved or changed."),
                                      state(LockedCount == listed));
  LockedCheck->OnChange.Add(this, &ZEnvelopeGraphMenu::OnLockChange);
  row1->Add(*LockedCheck);

  // Row 2: grid snapping, each box with its units button on its right.
  auto* row2 = new ZLayoutTop(*this);
  const ZStringT<60> snapInfo("In snap to grid mode most operations are moved to the nearest grid.");
  SnapXCheck = new ZCheckBoxWithInfo(*this, ZStringT<60>("SnaptogridX"), ZStringT<60>("Snap to grid X"), snapInfo,
                                     state(Envelope && Envelope->SnapToGridX));
  SnapXCheck->SetHelpMessage(ZEnvelopeSnapHelp("Snap to grid X"));
  SnapXCheck->OnChange.Add(this, &ZEnvelopeGraphMenu::OnGlobalChange);
  row2->Add(*SnapXCheck);
  auto* unitsX = new ZButton(*SnapXCheck, ZStringT<60>("SnapX"), ZContent(ZStdIcon::snaphorizontal));
  unitsX->OnButtonClick.Add(this, &ZEnvelopeGraphMenu::OnClickForward<&ZEnvelopeGraphMenu::OnUnitsOverride, 0>);
  (new ZLayoutRight(*SnapXCheck))->Add(*unitsX);
  SnapYCheck = new ZCheckBoxWithInfo(*this, ZStringT<60>("SnaptogridY"), ZStringT<60>("Snap to grid Y"), snapInfo,
                                     state(Envelope && Envelope->SnapToGridY));
  SnapYCheck->SetHelpMessage(ZEnvelopeSnapHelp("Snap"));
  SnapYCheck->OnChange.Add(this, &ZEnvelopeGraphMenu::OnGlobalChange);
  row2->Add(*SnapYCheck);
  auto* unitsY = new ZButton(*SnapYCheck, ZStringT<60>("SnapY"), ZContent(ZStdIcon::snapvertical));
  unitsY->OnButtonClick.Add(this, &ZEnvelopeGraphMenu::OnClickForward<&ZEnvelopeGraphMenu::OnUnitsOverride, 1>);
  (new ZLayoutRight(*SnapYCheck))->Add(*unitsY);

  // Row 3: inserting, the step sequencer, clearing.
  auto* row3 = new ZLayoutTop(*this);
  // The Insert button is built when the caller passed a nonzero insert value. Whether there is
  // room for another point is decided here once, from the count at the time the window is built.
  if (Insert) {
    auto* insertButton = new ZButton(*this, ZStringT<60>("Insert"), ZContent("Insert points"));
    insertButton->SetFont(ZStdFont::Large1);
    insertButton->SetHelpMessage(ZStringT<60>("<name>Insert point</name> button creates a point at mouse position."));
    // This button carries a modal result in place of a handler. Perform compares the result of
    // ExecuteModal with the same constant and does the insertion then; the Clear button works the
    // same way.
    insertButton->ClickModalValue = ZModalValue(InsertPoints);
    insertButton->SetEnabled(envelopeCount < Graph.MaxPointCount);
    row3->Add(*insertButton);
  }
  AddToolButton<&ZEnvelopeGraphMenu::OnStepSequencer>(
      *row3, "StepSequencer", "Step sequencer",
      "<name>Step sequencer</name> button generates the envelope from step sequencer.", true);
  if (listed > 0) {
    auto* clearButton = new ZButton(*this, ZStringT<60>(), ZContent("Clear points"));
    clearButton->SetFont(ZStdFont::Large1);
    clearButton->SetHelpMessage(ZStringT<60>("<name>Clear points</name> button deletes all points."));
    clearButton->ClickModalValue = ZModalValue(ClearPoints);
    clearButton->SetEnabled(envelopeCount > Graph.MinPointCount);
    row3->Add(*clearButton);
  }

  // Row 4: the operations on points.
  auto* row4 = new ZLayoutTop(*this);
  // With fewer than three points there is none between the ends to move. OnDistribute repeats the
  // test, because OnGlobalChange can refill the list while the window is open.
  if (listed >= 3)
    AddToolButton<&ZEnvelopeGraphMenu::OnDistribute>(
        *row4, "", "Distribute points", "<name>Distribute points</name> button makes all points equally spaced.",
        false);
  if (listed > 0) {
    AddToolButton<&ZEnvelopeGraphMenu::OnRandomize>(
        *row4, "", "Randomize", "<name>Randomize</name> button slightly modifies the Y coordinates.", false);
    AddToolButton<&ZEnvelopeGraphMenu::OnInvertX>(
        *row4, "", "Mirror X", "<name>Mirror X</name> button inverts the X coordinates of all points.", false);
    AddToolButton<&ZEnvelopeGraphMenu::OnInvertY>(
        *row4, "", "Mirror Y", "<name>Mirror Y</name> button inverts the Y coordinates of all points.", false);
  }
  ZStringT<60> exportHelp("<name>Export CSV</name> feature lets you export the graph to a CSV file.");
  exportHelp << ZStringT<60>(ZEnvelopeCSVInfo);
  ZStringT<60> importHelp(
      "<name>Import CSV</name> feature lets you select a CSV file and imports the graph points from it.");
  importHelp << ZStringT<60>(ZEnvelopeCSVInfo);
  // These buttons are added even when no point is listed, unlike the ones above.
  AddToolButton<&ZEnvelopeGraphMenu::OnExportCSV>(*row4, "", "Export CSV", exportHelp, false);
  AddToolButton<&ZEnvelopeGraphMenu::OnImportCSV>(*row4, "", "Import CSV", importHelp, false);
  ZStringT<60> expressionHelp(
      "<name>Expression evaluator</name> lets you generate points based on a mathematic formula. The only input "
      "variable is 'x', so as an example you may write 'ln(x^3 + 1) - sin(x*x)'.<p><p>");
  expressionHelp << ZGlobalsInstance.LoadDocumentation(ZStringT<60>("F_Expressions"));
  AddToolButton<&ZEnvelopeGraphMenu::OnExpression>(*row4, "", "Expression evaluator", expressionHelp, false);
  AddToolButton<&ZEnvelopeGraphMenu::OnAnalyseAudio>(
      *row4, "", "Analyse audio",
      "<name>Analyse audio</name> lets you analyse a portion of an audio file at specified intervals, extract its "
      "level envelope and use those levels to construct the graph's curve.",
      false);

  // A first mask of zero width means the icons are not drawn yet. They must exist before
  // BuildPanels, whose selector items use them, and the list must not be empty, because
  // BuildPanels reads Points[0].
  if (listed > 0 && Icons[0].GetWidth() == 0) {
    for (int i = 0; i < IconCount; ++i) DrawIcon(Icons[i], i);
    BuildPanels();
  }
}

// Builds the curvature and smoothing panels. The controls show the state of the first listed
// point, while a change is written to every listed one: with types 2 and 5 listed in that order
// the selector shows 2, and picking 4 makes both 4.
void ZEnvelopeGraphMenu::BuildPanels() {
  const ZEnvelopeItem& first = *Points[0];
  auto state = [](bool value) { return ZTypeStorage<char, char>(char(value ? 1 : 0), 1); };
  auto toggle = [&](ZControl& panel, const char* name, const char* text, const char* help, bool on) {
    auto* button = new ZCaptionButton(ZStringT<60>(name), ZContent(text), 1, state(on));
    button->HelpText = ZStringT<60>(help);
    panel.AddUserCaptionButton(button);
    return button;
  };

  auto* curvatureRow = new ZLayoutTop(*this);
  auto* curvature = new ZPanel(*this, ZStringT<60>("Curvature"), 1);
  curvature->SetCaption(ZStringT<60>("Curvature"), ZCaptionType::Normal);
  curvatureRow->Add(*curvature);
  CurveTypeSelector = new ZSelector(*curvature, ZStringT<60>("Value"), nullptr, 0, 0);
  // Two rows of items keep the window narrow; each name stays on one line
  // with its icon on the right.
  CurveTypeSelector->SelectorFlags |= ZSelector::Vertical;
  CurveTypeSelector->ColumnCount = 7;
  for (int i = 0; i < IconCount; ++i) {
    ZContent item(ZStringT<60>(ZEnvelopeItemType::Names[i]), Icons[i], ZStdColor::Shape, ZSide::Left);
    ZContentData& data = item.GetData();
    data.TextFlags = uint8(data.TextFlags | ZContentData::OneLine);
    data.Alignment = 9;
    data.Space = 3;
    CurveTypeSelector->AddItem(item);
  }
  // A stored type beyond the last icon is shown as the last item. The selection is made before the
  // handler is attached, so showing the initial value cannot run OnCurvatureChange and overwrite
  // the types of the other points.
  CurveTypeSelector->Select(std::clamp(int(first.type), 0, IconCount - 1), 0);
  CurveTypeSelector->OnChange.Add(this, &ZEnvelopeGraphMenu::OnCurvatureChange);
  auto* selectorRow = new ZLayoutTop(*curvature);
  selectorRow->Add(*CurveTypeSelector);
  auto* clearCurvature = new ZButtonWithInfo(*curvature, ZStringT<60>("Clear"), ZStringT<60>("Clear curvature"),
                                             ZStringT<60>("Sets the curvature to the default value, a straight line."));
  clearCurvature->OnButtonClick.Add(this, &ZEnvelopeGraphMenu::OnClickForward<&ZEnvelopeGraphMenu::OnClearCurvature>);
  (new ZLayoutTop(*curvature))->Add(*clearCurvature);
  IntegralCurvatureButton =
      toggle(*curvature, "IntegralCurvature", "Integral curvature",
             "<name>Integral curvature</name> makes the multi-curvature modes such as rectangles always have an "
             "integral number of items, e.g. 1, 2, 3, ... rectangles. If you disable this, it will be also possible to "
             "have for example 2.3 rectangles, which will however cause a discontinuity.",
             first.flags & ZEnvelopeItem::IntegralCurvature);
  IntegralCurvatureButton->OnClick.Add(this,
                                       &ZEnvelopeGraphMenu::OnCaptionForward<&ZEnvelopeGraphMenu::OnIntegralCurvature>);

  auto* smoothingRow = new ZLayoutTop(*this);
  auto* smoothing = new ZPanel(*this, ZStringT<60>("Smoothing"), 1);
  smoothing->SetCaption(ZStringT<60>("Smoothing"), ZCaptionType::Normal);
  smoothingRow->Add(*smoothing);
  LockSidesButton = toggle(*smoothing, "LockSides", "Lock sides",
                           "<name>Lock sides</name> makes the smoothing factor equal on both sides.",
                           first.flags & ZEnvelopeItem::LockSides);
  LockSidesButton->OnClick.Add(this, &ZEnvelopeGraphMenu::OnCaptionForward<&ZEnvelopeGraphMenu::OnLockSidesChange>);
  ProportionalButton = toggle(*smoothing, "Proportional", "Proportional",
                              "<name>Proportional</name> makes the smoothing area size defined by the smaller side.",
                              first.flags & ZEnvelopeItem::Proportional);
  ProportionalButton->OnClick.Add(this,
                                  &ZEnvelopeGraphMenu::OnCaptionForward<&ZEnvelopeGraphMenu::OnProportionalChange>);
  // Unlike its two neighbours, this toggle stands for the field smoothingType and not for a flag
  // bit. A nonzero value shows as on, and switching on writes 1.
  FasterSmoothingButton =
      toggle(*smoothing, "FasterSmoothness", "Faster smoothing",
             "<name>Faster smoothing</name> enables slightly faster algorithm, which can however often cause "
             "unnecessary curving.",
             first.smoothingType != 0);
  FasterSmoothingButton->OnClick.Add(
      this, &ZEnvelopeGraphMenu::OnCaptionForward<&ZEnvelopeGraphMenu::OnSmoothnessCheckChange>);
  auto* clearSmoothing = new ZButtonWithInfo(*smoothing, ZStringT<60>("Clear"), ZStringT<60>("Clear smoothing"),
                                             ZStringT<60>("Sets the smoothing length to zero, thus smoothing is disabled."));
  clearSmoothing->OnButtonClick.Add(this, &ZEnvelopeGraphMenu::OnClickForward<&ZEnvelopeGraphMenu::OnClearSmoothing>);
  (new ZLayoutTop(*smoothing))->Add(*clearSmoothing);
}

// --- Running -------------------------------------------------------------------------

void ZEnvelopeGraphMenu::ExecuteMenu() {
  // Blocks until the window is finished, then acts on the result.
  ZGuard("ZEnvelopeGraphMenu::ExecuteMenu", [&] { Perform(ExecuteModal()); });
}

// Does the work of the two buttons that end the window with a result. Another result, or a null
// envelope, changes nothing.
void ZEnvelopeGraphMenu::Perform(ZModalValue result) {
  if (!Envelope) return;
  if (int(result) == InsertPoints) {
    Graph.PutPoint(Editor, 0, Position.x, Position.y, 0, 0);
    Graph.Contacts[0].Reset();
  } else if (int(result) == ClearPoints) {
    {
      ZLockerT<1> lock(Envelope->Synchronizer, true, 1);
      for (ZEnvelopeItem* point : Points) {
        // A point fixed in either axis is kept, so clearing all points can still leave the fixed
        // ones.
        if (point->flags & (ZEnvelopeItem::FixedX | ZEnvelopeItem::FixedY)) continue;
        // The list holds pointers, but deletion needs an index, and each deletion shifts the later
        // indices. The search therefore restarts for every point: with A, B, C and both A and C
        // listed, C is found at index 1 after A is gone.
        for (int i = 0; i < Envelope->GetCount(); ++i) {
          if (&Envelope->GetItem(i) != point) continue;
          Envelope->Points.Delete(i, 0, 0);
          break;
        }
      }
      // The list still names points that no longer belong to the envelope, so it is emptied before
      // anything else can use it.
      Points.Clear(0, 0);
      Envelope->RefreshFastCopy();
    }
    Notify();
  }
}

// Tells the listeners and redraws the graph. The methods here call it after their lock on the
// envelope has been released, so the change events do not run while this code holds it; keep that
// order in new handlers.
void ZEnvelopeGraphMenu::Notify() {
  Graph.ExecuteOnChangeEvents();
  Editor.InvalidateGraphImmediately(Graph);
}

// --- Handlers --------------------------------------------------------------------------

void ZEnvelopeGraphMenu::OnGlobalChange(ZOnNotifyParams&) {
  // Serves the check boxes, the preset manager and OnInvertX. It does not ask which setting
  // changed but writes all three from their boxes.
  ZGuard("ZEnvelopeGraphMenu::OnGlobalChange", [&] {
    if (Envelope) {
      // A box that does not exist counts as off.
      Envelope->DrawingMode = uint8(DrawingModeCheck && DrawingModeCheck->GetCheck() ? 1 : 0);
      Envelope->SnapToGridX = uint8(SnapXCheck && SnapXCheck->GetCheck() ? 1 : 0);
      Envelope->SnapToGridY = uint8(SnapYCheck && SnapYCheck->GetCheck() ? 1 : 0);
    }
    Editor.InvalidateGraphImmediately(Graph);
    // The list is rebuilt from the graph's selection, so later operations work on the points
    // selected now and not on those the menu was opened with.
    Points.Clear(0, 0);
    Graph.GetSelectedItems(Points);
  });
}

void ZEnvelopeGraphMenu::OnUnitsOverride(ZOnNotifyParams& params) {
  ZGuard("ZEnvelopeGraphMenu::OnUnitsOverride", [&] {
    if (!Envelope) return;
    // A reference to the chosen axis' setting, so that the tick marks and the final assignment
    // below work alike for X and Y.
    int32& units = params.Data == 0 ? Envelope->OverrideUnitsX : Envelope->OverrideUnitsY;
    ZMenu menu(*this, ZStringT<60>("UnitsOverride"));
    auto icon = [&](int value) { return value == units ? ZStdIcon::checkboxon : ZStdIcon::checkboxoff; };
    menu.AddItem(new ZMenuItem(ZStringT<60>("Disable"), icon(0), 0, 0));
    for (int n = 3; n <= 16; ++n) menu.AddItem(new ZMenuItem(ZStringT<60>(ZStringT<60>::Format("{0}").arg(n)), icon(n), n, 0));
    menu.DoModal();
    // A negative result leaves the setting as it is. Otherwise a value below 3 switches the
    // override off and the rest is stored directly: choosing 5 stores 5, choosing Disable stores
    // 0.
    if (menu.Result < 0) return;
    units = menu.Result < 3 ? 0 : int32(menu.Result);
    Graph.UpdateUnits(Editor);
    Editor.InvalidateGraphImmediately(Graph);
  });
}

// Common frame of the handlers that set a property of the listed points: change runs for each
// point under the lock, the fast copy is refreshed once, and the listeners are told once after the
// lock is gone. No sort follows, so change must not move a point in X, and it must not alter
// Points while the loop walks it.
template <class Change>
void ZEnvelopeGraphMenu::ChangePoints(const char* where, Change&& change) {
  ZGuard(where, [&] {
    if (!Envelope) return;
    {
      ZLockerT<1> lock(Envelope->Synchronizer, true, 1);
      for (ZEnvelopeItem* p : Points) change(*p);
      Envelope->RefreshFastCopy();
    }
    Notify();
  });
}

// Writes the box's state to every listed point and does not flip each one, so a mixed selection
// ends up uniform.
void ZEnvelopeGraphMenu::OnLockChange(ZOnNotifyParams&) {
  const bool on = LockedCheck && LockedCheck->GetCheck();
  ChangePoints("ZEnvelopeGraphMenu::OnLockChange",
               [&](ZEnvelopeItem& p) { ZSetFlag(p.flags, ZEnvelopeItem::Locked, on); });
}

void ZEnvelopeGraphMenu::OnCurvatureChange(ZOnNotifyParams&) {
  // The selector exists only if BuildPanels ran, which needs a listed point when the menu is
  // built.
  if (!CurveTypeSelector) return;
  const int type = std::clamp(CurveTypeSelector->GetSelected(), 0, IconCount - 1);
  ChangePoints("ZEnvelopeGraphMenu::OnCurvatureChange", [&](ZEnvelopeItem& p) { p.type = uint32(type); });
}

void ZEnvelopeGraphMenu::OnClearCurvature(ZOnNotifyParams&) {
  // The curvature type and the flags of the point stay as they are.
  ChangePoints("ZEnvelopeGraphMenu::OnClearCurvature", [](ZEnvelopeItem& p) {
    p.cx = 0;
    p.c = 0;
  });
}

void ZEnvelopeGraphMenu::OnIntegralCurvature(ZOnNotifyParams&) {
  // Read once before the loop, so all listed points get the same state whatever they had before.
  const bool on = IntegralCurvatureButton && IntegralCurvatureButton->IsSwitched();
  ChangePoints("ZEnvelopeGraphMenu::OnIntegralCurvature",
               [&](ZEnvelopeItem& p) { ZSetFlag(p.flags, ZEnvelopeItem::IntegralCurvature, on); });
}

void ZEnvelopeGraphMenu::OnLockSidesChange(ZOnNotifyParams&) {
  const bool on = LockSidesButton && LockSidesButton->IsSwitched();
  ChangePoints("ZEnvelopeGraphMenu::OnLockSidesChange",
               [&](ZEnvelopeItem& p) { ZSetFlag(p.flags, ZEnvelopeItem::LockSides, on); });
}

void ZEnvelopeGraphMenu::OnProportionalChange(ZOnNotifyParams&) {
  const bool on = ProportionalButton && ProportionalButton->IsSwitched();
  ChangePoints("ZEnvelopeGraphMenu::OnProportionalChange",
               [&](ZEnvelopeItem& p) { ZSetFlag(p.flags, ZEnvelopeItem::Proportional, on); });
}

void ZEnvelopeGraphMenu::OnSmoothnessCheckChange(ZOnNotifyParams&) {
  const bool on = FasterSmoothingButton && FasterSmoothingButton->IsSwitched();
  ChangePoints("ZEnvelopeGraphMenu::OnSmoothnessCheckChange",
               [&](ZEnvelopeItem& p) { p.smoothingType = on ? 1 : 0; });
}

void ZEnvelopeGraphMenu::OnClearSmoothing(ZOnNotifyParams&) {
  // Both sides are zeroed together, which also keeps them equal for points with LockSides set.
  ChangePoints("ZEnvelopeGraphMenu::OnClearSmoothing", [](ZEnvelopeItem& p) {
    p.SmoothX1 = 0;
    p.SmoothX2 = 0;
  });
}

// Replaces the whole envelope, not just the listed points, with points made from the graph's
// steps. The steps live in Graph, so they are still there when the menu is opened again.
void ZEnvelopeGraphMenu::OnStepSequencer(ZOnNotifyParams&) {
  ZGuard("ZEnvelopeGraphMenu::OnStepSequencer", [&] {
    if (!Envelope) return;
    // A negative count marks steps that were never set up. The first use starts with 8 steps, with
    // the values filled with the default Y rounded to float precision.
    if (Graph.StepCount < 0) {
      Graph.StepCount = 8;
      for (double& v : Graph.StepValues) v = double(float(Envelope->DefaultY));
    }
    // Declared outside the block so that the editor is destroyed before the envelope is locked and
    // rebuilt.
    ZModalValue result;
    {
      // No lock while the editor runs: it edits only the graph's steps.
      ZStepSequencerEditor editor(*this, ZStringT<60>("EnvelopeStepSequencerEditor"), ZStringT<60>("Step sequencer"),
                                  Graph.StepCount, &Graph.StepValues, nullptr, nullptr);
      editor.Graph.Minimum = Envelope->MinY;
      editor.Graph.Maximum = Envelope->MaxY;
      // Called after both bounds are set, so the axis is brought up to date with the envelope's
      // own Y range.
      editor.ActualiseAxisRenderer();
      editor.Graph.DefaultValue = Envelope->DefaultY;
      result = editor.DoModal();
    }
    if (result != ZModalOk) return;
    {
      ZLockerT<1> lock(Envelope->Synchronizer, true, 1);
      const int points = Envelope->GetCount();
      // The X-fixed state of the two ends must be read before DeleteAll removes them. A lone point
      // counts as the first one, and the new last point then stays free.
      const uint8 firstFixed = points > 0 ? uint8(Envelope->GetItem(0).flags & ZEnvelopeItem::FixedX) : 0;
      const uint8 lastFixed = points > 1 ? uint8(Envelope->GetItem(points - 1).flags & ZEnvelopeItem::FixedX) : 0;
      Envelope->DeleteAll();
      Envelope->BumpChangeCounter();
      // At least one step is needed, both for the division by n and for the first and last point
      // to be different items.
      const int n = std::clamp(Graph.StepCount, 1, 32);
      const double minY = Envelope->MinY, maxY = Envelope->MaxY;
      // n steps need n + 1 points, because the right edge gets one too, and it repeats the last
      // step's value. With 4 steps over X 0 .. 1 the points lie at 0, 0.25, 0.5, 0.75 and 1, the
      // last two with the value of step 3.
      for (int i = 0; i <= n; ++i) {
        // Limited to the envelope's Y range below. The lower test is written as a negation so that
        // NaN, for which every comparison is false, becomes minY.
        const double v = Graph.StepValues[std::min(i, n - 1)];
        auto* point = new ZEnvelopeItem(i * (Envelope->MaxX - Envelope->MinX) / n + Envelope->MinX,
                                        !(v > minY) ? minY : v > maxY ? maxY : v, 0);
        point->type = ZEnvelopeItemType::Stairs;
        Envelope->AddItem(point);
      }
      // The points were added with rising X, so the ends are at indices 0 and n.
      ZEnvelopeItem& first = Envelope->GetItem(0);
      ZEnvelopeItem& last = Envelope->GetItem(n);
      ZSetFlag(first.flags, ZEnvelopeItem::FixedX, firstFixed != 0);
      ZSetFlag(last.flags, ZEnvelopeItem::FixedX, lastFixed != 0);
      Envelope->RefreshFastCopy();
    }
    Notify();
    // The window closes because its list and panels refer to the points that were just replaced.
    EndModal(ZModalOk);
  });
}

// The other shape operations, CSV exchange, expression evaluator and audio
// analysis are bound here; their work follows.
// --- Shape operations ------------------------------------------------------------------

void ZEnvelopeGraphMenu::OnDistribute(ZOnNotifyParams&) {
  ZGuard("ZEnvelopeGraphMenu::OnDistribute", [&] {
    if (!Envelope) return;
    {
      ZLockerT<1> lock(Envelope->Synchronizer, true, 1);
      const int n = Points.GetCount();
      if (n >= 3) {
        // The ends stay; fixed and locked points move like the others.
        const double x0 = Points[0]->x, span = Points[n - 1]->x - x0, step = 1.0 / (n - 1);
        for (int i = 1; i < n - 1; ++i) Points[i]->x = double(i) * span * step + x0;
      }
      // A moved point can pass one that is not listed, so the order by X has to be restored before
      // the fast copy is made.
      Envelope->Sort();
      Envelope->RefreshFastCopy();
    }
    Notify();
  });
}

void ZEnvelopeGraphMenu::OnRandomize(ZOnNotifyParams&) {
  ZGuard("ZEnvelopeGraphMenu::OnRandomize", [&] {
    if (!Envelope) return;
    {
      // Each free point moves by up to a tenth of the Y range, up or down: at most 0.1 for a range
      // of 0 .. 1.
      ZLockerT<1> lock(Envelope->Synchronizer, true, 1);
      // Every point of the envelope, listed or not; a Y-fixed one draws nothing.
      const double amount = (Envelope->MaxY - Envelope->MinY) * 0.1;
      for (int i = 0; i < Envelope->GetCount(); ++i) {
        ZEnvelopeItem& p = Envelope->GetItem(i);
        if (p.flags & ZEnvelopeItem::FixedY) continue;
        uint32 u = ZRandT<ZRandBase, unsigned int>::Next();
        // The largest value would round to exactly 1 in the mapping below, which is meant to
        // exclude 1, so it is replaced by 0, which maps to -1.
        if (u == 0xFFFFFFFFu) u = 0;
        // 2^-31 + 2^-63: u onto [-1, 1).
        p.y += amount * (double(u) * 0x1.00000001p-31 - 1.0);
      }
      Envelope->Sort();
      Envelope->RepairFull();
    }
    Notify();
  });
}

// Mirrors the listed points about the middle of the envelope's X range, not of the selection: in 0
// .. 1 a point at 0.2 goes to 0.8. Points fixed in X keep their place.
void ZEnvelopeGraphMenu::OnInvertX(ZOnNotifyParams& params) {
  ZGuard("ZEnvelopeGraphMenu::OnInvertX", [&] {
    if (!Envelope) return;
    {
      ZLockerT<1> lock(Envelope->Synchronizer, true, 1);
      const int n = Points.GetCount();
      for (ZEnvelopeItem* p : Points)
        if (!(p->flags & ZEnvelopeItem::FixedX)) p->x = Envelope->MaxX - p->x + Envelope->MinX;
      // Fixed ends cannot trade places, so they trade values.
      if (n > 1 && (Points[0]->flags & ZEnvelopeItem::FixedX) && (Points[n - 1]->flags & ZEnvelopeItem::FixedX))
        std::swap(Points[0]->y, Points[n - 1]->y);
      // Mirroring reverses the order of the moved points, so they are sorted before the repair.
      Envelope->Sort();
      Envelope->RepairFull();
    }
    // Called for its refill of Points, which still has the order from before the mirroring. Notify
    // follows because this handler does not run the graph's change events.
    OnGlobalChange(params);
    Notify();
  });
}

// Mirrors about the middle of the Y range: in -1 .. 1 a value of 0.5 becomes -0.5. X does not
// change, so no sort is needed.
void ZEnvelopeGraphMenu::OnInvertY(ZOnNotifyParams&) {
  ZGuard("ZEnvelopeGraphMenu::OnInvertY", [&] {
    if (!Envelope) return;
    {
      ZLockerT<1> lock(Envelope->Synchronizer, true, 1);
      for (ZEnvelopeItem* p : Points)
        if (!(p->flags & ZEnvelopeItem::FixedY)) p->y = Envelope->MaxY - p->y + Envelope->MinY;
      Envelope->RefreshFastCopy();
    }
    Notify();
  });
}

void ZEnvelopeGraphMenu::OnExportCSV(ZOnNotifyParams&) {
  ZGuard(
      "ZEnvelopeGraphMenu::OnExportCSV",
      [&] {
        const ZStringT<60> path = ZEnvelopeCSV::ChooseFile(*this, 1, nullptr);
        // An empty path means that no file was chosen, and the method ends without a message.
        if (path.IsEmpty() || !Envelope) return;
        // The old file stays until the new one is complete.
        ZReplacingFileStream file(path);
        {
          ZLockerT<1> lock(Envelope->Synchronizer, true, 0);
          ZEnvelopeCSV::Export(*Envelope, file);
        }
        // Reached only when Export has finished without an exception. The lock is already
        // released, so the envelope is not held while the file is put in place.
        file.Commit();
      },
      [&](const ZException& e) { ZShowError(*this, ZContent(e.GetMessage()), ZStringT<60>()); });
}

void ZEnvelopeGraphMenu::OnImportCSV(ZOnNotifyParams&) {
  ZGuard(
      "ZEnvelopeGraphMenu::OnImportCSV",
      [&] {
        bool replace = true;
        // The dialog also fills in replace, which is handed on to Import.
        const ZStringT<60> path = ZEnvelopeCSV::ChooseFile(*this, 0, &replace);
        if (path.IsEmpty() || !Envelope) return;
        ZFileStream file(path, ZSet<unsigned char>(ZFileStream::ModeRead));
        int count = 0;
        // A failure half-way keeps the points read so far: their change is
        // announced all the same.
        struct Announce {
          ZEnvelopeGraphMenu& Menu;
          // Runs during stack unwinding when the import fails, and an exception leaving a
          // destructor would end the program, hence the guard of its own.
          ~Announce() { ZGuard("ZEnvelopeGraphMenu::OnImportCSV", [this] { Menu.Notify(); }); }
        };
        {
          // Must be declared before the lock. Locals are destroyed in reverse order, so the lock
          // is released first and Notify then runs without it.
          Announce announce{*this};
          ZLockerT<1> lock(Envelope->Synchronizer, true, 1);
          count = ZEnvelopeCSV::Import(*Envelope, file, replace);
        }
        // Closed explicitly, so the file is not kept open while the message is on screen.
        file.Close();
        ZShowInfo(*this,
                  ZContent(ZStringFormatter("{0} points have been imported.").arg((long long)count).GetString()),
                  ZStringT<60>());
      },
      [&](const ZException& e) { ZShowError(*this, ZContent(e.GetMessage()), ZStringT<60>()); });
}
void ZEnvelopeGraphMenu::OnAnalyseAudio(ZOnNotifyParams&) {
  ZGuard(
      "ZEnvelopeGraphMenu::OnAnalyseAudio",
      [&] {
        std::unique_ptr<ZSampleLevelAnalyzer> window(new ZSampleLevelAnalyzer(*this, Graph));
        // Declared after window and therefore destroyed before it: the system window goes first,
        // then the object, also when DoModal throws. There is no Notify here; the analyzer is
        // given the graph itself.
        struct Destroy {
          ZControl& W;
          ~Destroy() { W.DestroySystemWindow(); }
        } destroy{*window};
        window->DoModal();
      },
      [&](const ZException& e) { ZShowError(*this, ZContent(e.GetMessage()), ZStringT<60>()); });
}
