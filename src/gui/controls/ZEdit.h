#pragma once
// ZEdit: the text field, single-line or multi-line: caret, selection,
// maximum length, character filter, mask character, the blinking caret,
// scroll bars of the multi-line form and an optional "Key" button that
// opens the on-screen keyboard in a window of its own. Keys, mouse, the
// clipboard and the context menu act on the text; every change made by the
// user queues OnChange (ExecuteOnChange), code changes (SetText) notify
// nobody. ZEditMultiLine is the multi-line form with five visible lines.
//
// User-interface thread only; the caret timer ticks on that thread's loop.
// Nothing here throws but std::bad_alloc and what making a window throws
// (the keyboard window); clipboard failures are shown with ZShowError.
#include "core/ZCharFilter.h"
#include "core/ZEvent.h"
#include "core/ZList.h"
#include "core/ZString.h"
#include "graphics/ZAlphaMask.h"
#include "gui/ZControl.h"
#include "gui/ZTimer.h"

class ZButton;
class ZFont;
class ZKeyboardControl;
class ZMenu;
class ZScrollBar;

class ZEdit : public ZControl, public ZTimer {
public:
  // One visual line of a multi-line edit: its first character's index and
  // its number of characters, not counting a line-ending newline.
  struct ZEditLine {
    int Start = 0;
    int Length = 0;
  };
  enum : uint8 { WrapLines = 1, ReadOnly = 2, MultiLine = 4, CenterText = 8, ClipboardEnabled = 16 };
  static constexpr int MaxPasteLength = 65536;
  // The caret blink period in milliseconds.
  static constexpr int BlinkPeriod = 200;

  // keyButton asks for the "Key" button that opens the on-screen keyboard.
  ZEdit(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& text = ZStringT<60>(), char keyButton = 0);
  ~ZEdit() override;

  // --- Text and flags
  // Nothing for the current text (case counts); otherwise stores it, keeps
  // the caret within it, re-lays the lines, clears the selection and
  // repaints. No maximum length, filter or change notification.
  void SetText(const ZStringT<60>& text);
  const ZStringT<60>& GetText() const { return Text; }
  // The text as painted: mask characters in a masked single-line edit.
  ZStringT<60> GetDisplayedText() const;
  // The "Key" button is shown exactly while the edit is writable.
  void SetReadOnly(bool readOnly);
  bool IsReadOnly() const { return (Flags & ReadOnly) != 0; }
  bool IsMultiLine() const { return (Flags & MultiLine) != 0; }
  // A negative maximum counts as 0. A text longer than the maximum is cut;
  // caret and selection are kept within it.
  void SetMaxLength(int n);
  int GetMaxLength() const { return MaxLength; }
  // Not owned; it must outlive the edit. A change re-initialises an
  // initialised window's control.
  void SetCharFilter(ZCharFilter::Interface* filter);
  void SetCharFilter(ZCharFilter::Interface& filter) { SetCharFilter(&filter); }
  ZCharFilter::Interface& GetCharFilter() const { return *CharFilter; }

  // --- Caret and selection
  // Clamped to 0..length; repaints on a change; the selection stays.
  void SetTextCursorPos(int pos);
  int GetTextCursorPos() const { return Caret; }
  // Stores both ends (caret positions, in either order; an end below 0 is
  // no selection); repaints when either changed.
  void SetSelection(int start, int end);
  // The selected characters as an inclusive pair clipped to the text; first
  // is negative without a selection. A start below 0 counts as 0.
  void GetSelection(int& first, int& last) const;
  bool HasSelection() const { return SelectionEnd >= 0; }
  // Deletes the selected characters, the caret at the first of them;
  // nothing without a selection. No change notification.
  void DeleteSelection();
  // Replaces the selection by c at the caret and queues OnChange; callers
  // check the maximum length and the filter.
  void InsertCharacter(ZChar c);

  // --- Layout
  // Rebuilds the lines of a multi-line edit and both scroll bars.
  void ActualiseLineList();
  void ActualiseScrollBars();
  // Scrolls a multi-line edit so that the caret's line (and, without
  // wrapping, its column) is in view.
  void EnsureTextCursorVisible();
  // The line holding the caret; -1 without lines.
  int GetTextCursorLine() const;
  // The character index under a point relative to the control.
  int GetXYIndex(int x, int y);

  // Copies text, font, caret, selection, limits, filter, mask, line count,
  // the multi-line, wrap, centring and clipboard flags and the minimal
  // client size into target (not read-only, not the text colour).
  void CloneEditState(ZEdit& target);
  // A keyboard "Keyboard" in parent bound to this edit, with its filter and
  // multi-line form.
  ZKeyboardControl* CreateVirtualKeyboard(ZControl& parent);

  // --- Clipboard (failures are shown, the text stays)
  void CopySelection();
  void PasteSelection();

  // --- Handlers
  void OnScrollBarMove(ZOnNotifyParams& params);
  void OnEditMenu(ZOnNotifyParams& params);
  void OnShowKeyboard(ZOnClickParams& params);
  void OnShowKeyboardClose(ZOnNotifyParams& params);

  // --- The control's operations
  void LoadDefinition(ZXmlItem& item) override;
  void GetMinimalClientAreaSize(int& x, int& y) override;
  ZSet<char> DetectResizability() override;
  void InitializeControl() override;
  void Paint(ZDrawer& drawer) override;
  void GetHelpInfo(ZXmlItem& item) override;
  bool HasHelpInfo() const override { return true; }
  int Event(const ZSystemEventParams& event) override;
  int GetCursor(ZVector2DT<int> pos, ZCursor** cursor) override;
  bool SaveState(ZXmlItem& item) override;
  void LoadState(ZXmlItem& item) override;
  // The rectangle in which text is laid out and painted, from the client
  // rectangle; here the client rectangle itself.
  virtual ZRectT<int> GetFieldRect(ZRectT<int> client);
  // Toggles the caret's blink phase.
  void OnTimer() override;

  ZStaticList<ZEditLine, 0> Lines;
  int Caret = 0;
  // Multi-line: pixel offset of the text; single-line: first visible index.
  int HScroll = 0;
  int FirstVisibleLine = 0;
  int VisibleLineCount = 1;
  int LongestLineWidth = 0;
  int CaretShown = 0;
  int SelectionStart = 0;
  // Below 0: no selection.
  int SelectionEnd = -1;
  ZScrollBar* VScrollBar = nullptr;
  ZScrollBar* HScrollBar = nullptr;
  ZChar MaskChar = 0;
  int MinimalLineCount = 1;
  ZAlphaMask KeyboardIcon;
  ZButton* KeyButton = nullptr;
  // Return in a single-line edit, and the on-screen keyboard closed; queued
  // with the edit as sender.
  ZEvent<ZOnNotifyParams, ZHandlerNoAdditionals> OnEnter;
  ZStdColor::Enum TextColor = ZStdColor::Text;
  uint8 Flags = WrapLines | ClipboardEnabled;
  ZMenu* ContextMenu = nullptr;          // owned
  ZKeyboardControl* Keyboard = nullptr;  // owned
  ZEdit* KeyboardEdit = nullptr;         // inside Keyboard

protected:
  void SetFlag(uint8 flag, bool on) { Flags = uint8(on ? Flags | flag : Flags & ~flag); }

private:
  int MaxLength = 2147483647;
  ZCharFilter::Interface* CharFilter = &ZCharFilter::All;
  ZStringT<60> Text;
  // The left button went down on the edit and is held.
  bool mSelecting = false;

  // The measuring font, or null when none can measure.
  ZFont* MeasuringFont();
  static int LineHeightOf(ZFont& font);
  // The pixel offset of a line of width w centred in a rectangle of width
  // rectWidth (as the drawer centres), 0 unless the text is centred.
  int CenterOffset(int rectWidth, int w) const;
  ZStringT<60> LineText(const ZStringT<60>& shown, int line) const;
  void ClearSelection();
  void KeepWithinText();
  void StartBlink();
  void MoveEnding(int target, bool shift);
  int EditEnding();
  int KeyDown(const ZSystemEventParams& event);
  int KeyUp(const ZSystemEventParams& event);
  void ShowContextMenu();
  void PaintMultiLine(ZDrawer& drawer, ZFont& font, ZColor colour, const ZRectT<int>& field,
                      const ZStringT<60>& shown);
  void PaintSingleLine(ZDrawer& drawer, ZFont& font, ZColor colour, const ZRectT<int>& field,
                       const ZStringT<60>& shown);
};

// The multi-line edit: five lines high, taking the height it is given.
class ZEditMultiLine : public ZEdit {
public:
  ZEditMultiLine(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& text = ZStringT<60>(),
                 char keyButton = 0);
  ~ZEditMultiLine() override;
};
