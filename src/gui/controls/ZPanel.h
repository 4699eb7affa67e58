#pragma once
// Controls that show without taking input: ZPanel groups others (with the
// style's panel background, or as ZContainer with none), ZColorBox is a
// colour swatch with an optional content on top, ZProgressBar shows a
// percentage over the style's progress background. All are transparent for
// the mouse (the parent answers). User-interface thread.
#include "gui/ZControl.h"
#include "gui/ZControlContent.h"

class ZPanel : public ZControl {
public:
  ZPanel(ZControl& parent, const ZStringT<60>& id, char background) : ZControl(parent, id) {
    ControlType = background ? ZControlType::Panel : ZControlType::Empty;
    TabStop = false;
    DefersToParent = true;
    if (!background) {
      UseParentHelp = true;
      HelpRoot = true;
    }
  }
  // Collapsing or expanding tells the panel's OnChange handlers (queued).
  void OnCollapsedChanged() override { ExecuteOnChange(); }
};

// A panel without background that only holds controls others put in it.
class ZContainer : public ZPanel {
public:
  ZContainer(ZControl& parent, const ZStringT<60>& id) : ZPanel(parent, id, 0) {}
};

// A coloured area: the explicit colour while its alpha is above 0, else
// the standard colour, scaled by Alpha; Margin pixels inside the client
// rectangle, rounded by Radius. With LinkCursor it shows the link cursor.
class ZColorBox : public ZControlContent {
public:
  enum : uint8 { LinkCursor = 1 };
  ZColorBox(ZControl& parent, const ZStringT<60>& id);
  // 1 x 1 unless the content shows something.
  void GetMinimalClientAreaSize(int& x, int& y) override;
  void Paint(ZDrawer& drawer) override;
  int GetCursor(ZVector2DT<int> pos, ZCursor** cursor) override;

  ZStdColor::Enum StdColor = ZStdColor::Shape;
  uint8 Alpha = 255;
  ZColor Color = ZColor(255, 255, 255, 0);
  int32 Radius = 0;
  int32 Margin = 0;
  uint8 Options = 0;

private:
  bool ContentShows();
};

// The progress of a lengthy operation: Value within Minimum .. Maximum, not
// clamped, shown as a whole percentage.
class ZProgressBar : public ZControl {
public:
  ZProgressBar(ZControl& parent, const ZStringT<60>& id) : ZControl(parent, id) {}

  // Reads "min", "max" and "value".
  void LoadDefinition(ZXmlItem& item) override;
  // The size of "100%".
  void GetMinimalClientAreaSize(int& x, int& y) override;
  // Resizable across only.
  ZSet<char> DetectResizability() override { return ZSet<char>(char(1)); }
  void Paint(ZDrawer& drawer) override;
  void GetHelpInfo(ZXmlItem& item) override;
  bool HasHelpInfo() const override { return true; }

  // Where value lies in the range; 1 for an empty range.
  double GetRatio(double value) const;
  // The painted text: the percentage rounded half to even, then "%".
  ZStringT<60> GetPercentText() const;

  double Minimum = 0.0;
  double Maximum = 100.0;
  double Value = 0.0;
};
