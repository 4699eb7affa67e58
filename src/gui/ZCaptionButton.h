#pragma once
// ZCaptionButton: a user button in a control's caption bar. The control
// owns its caption buttons (AddUserCaptionButton) and deletes them with
// itself; the style makes a bar button for each and keeps the caption
// button under CaptionButtonTag in that bar button's tags. A switchable
// button keeps a switched state, saved with its control's state.
// User-interface thread.
#include "core/ZEvent.h"
#include "core/ZOnItemParams.h"
#include "core/ZString.h"
#include "core/ZTagSet.h"
#include "graphics/ZColor.h"
#include "gui/ZContent.h"
#include "gui/ZControl.h"
#include "gui/values/ZTypeStorage.h"

class ZControl;
class ZDocumentationContext;
class ZXmlItem;

class ZCaptionButton : public ZEventTarget {
public:
  // Flag bits.
  enum : uint16 {
    Visible = 0x0001,
    Enabled = 0x0002,
    IgnoresInput = 0x0004,
    NoBackground = 0x0008,
    EnabledWithSubControls = 0x0010,  // enabled only while the owner's EnabledSubControls is set
    Switchable = 0x0020,
    ListedInSubControlHelp = 0x0040,
    Documentation = 0x0080,
    AutoMinimalSize = 0x0100,
    UpperCase = 0x0200,
    GapAfter = 0x0400,
    Unswitchable = 0x0800,
    HasSwitchedContent = 0x1000,
    HasAdaptiveContent = 0x2000,
    FullOpacity = 0x4000,
    DefaultFlags = Visible | Enabled | EnabledWithSubControls | ListedInSubControlHelp | Documentation |
                   AutoMinimalSize
  };
  // The tag under which a bar button holds its caption button.
  static constexpr int32 CaptionButtonTag = ZFourCC("CCBI");

  // The default flags, Switchable added when switchable; the switched
  // state is the storage's (its own byte or one outside the button).
  ZCaptionButton(const ZStringT<60>& name, const ZContent& content, char switchable,
                 ZTypeStorage<char, char> state = ZTypeStorage<char, char>())
      : Name(name), Content(content), Flags(uint16(DefaultFlags | (switchable ? Switchable : 0))), Switched(state) {}
  ~ZCaptionButton() override = default;
  // Name, help text, flags, colour and owner copied; the content shared;
  // the switched state its own copy, or bound to the same storage; the tag
  // slots refer to the source's targets without owning them; OnClick starts
  // empty.
  ZCaptionButton(const ZCaptionButton& other)
      : ZEventTarget(other),
        Name(other.Name),
        HelpText(other.HelpText),
        Content(other.Content),
        Flags(other.Flags),
        Switched(other.Switched),
        Owner(other.Owner),
        ColorizeValue(other.ColorizeValue) {
    Tags.CopyReferencesFrom(other.Tags);
  }
  ZCaptionButton& operator=(const ZCaptionButton&) = delete;

  // Told when the owning control is initialised; nothing here.
  virtual void InitializeControl() {}
  // A switchable button writes the attribute named after it: 1 on, 0 off
  // (true); others write nothing (false).
  virtual bool SaveState(ZXmlItem& item);
  // A switchable button takes the low byte of its attribute when present;
  // either way its switched state counts as set.
  virtual void LoadState(ZXmlItem& item);
  // Marks the switched state set and takes value (written only when it
  // differs, so a bound byte is not touched needlessly).
  void SetSwitched(char value) {
    Switched.SetChanged();
    if (Switched.Get() != value) Switched.Write(value);
  }
  bool IsSwitched() const { return Switched.Get() != 0; }

  ZStringT<60> Name;
  ZStringT<60> HelpText;
  ZContent Content;
  ZContent SwitchedContent;
  ZContent SecondaryContent;
  ZContent AdaptiveContent;
  uint16 Flags;
  ZTypeStorage<char, char> Switched;
  ZTypeStorage<char, char> ShowSecondary;
  ZControl* Owner = nullptr;
  // The bar button the style made for it (not owned); null while none.
  ZControl* ButtonControl = nullptr;
  // Alpha 0: the owner's colour applies.
  ZColor ColorizeValue = ZColor(128, 128, 128, 0);
  int32 MinWidth = 0;
  int32 MaxWidth = 2147483647;
  int32 LayoutRatioX = 0;
  // Lower values stand further left in the bar.
  int16 SortOrder = 0;
  ZEvent<ZOnItemParams<ZCaptionButton*>, ZHandlerNoAdditionals> OnClick;
  // What reaches the bar button.
  ZEvent<ZOnSystemEventParams> OnSystemEvent;
  // Raised at once by the documentation generator after the button was
  // documented (documentation on), the owner as sender.
  ZEvent<ZOnItemParams<ZDocumentationContext*>> OnGenerateDoc;
  ZTagSet<8> Tags;
};

// The caption switch "Enable": it enables or disables its control (or only
// the control's contents, leaving the control itself enabled) by its
// switched state, and on a click initialises the control again. It stays
// enabled while its owner's contents are disabled and sorts after buttons
// of order 0.
class ZCaptionButtonEnable : public ZCaptionButton {
public:
  ZCaptionButtonEnable(ZTypeStorage<char, char> state, ZControl* control, char contentsOnly, const ZContent& content);
  // Applies the switched state to the control.
  void InitializeControl() override;
  void OnClickHandler(ZOnItemParams<ZCaptionButton*>& params);

  ZControl* Control;
  char ContentsOnly;

private:
  void ApplyState();
};
