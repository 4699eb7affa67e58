#include "editor/ZCustomButton.h"

#include "core/ZEvent.h"
#include "gui/ZCursor.h"

int ZCustomButton::Event(const ZSystemEventParams& event) {
  if (event.type == ZSystemEventParams::LeftButtonDown) return 1;
  if (event.type == ZSystemEventParams::LeftButtonUp) {
    Click(event.position - TotalPos);
    return 1;
  }
  return ZControl::Event(event);
}

int ZCustomButton::GetCursor(ZVector2DT<int>, ZCursor**) { return ZStdCursor::Link; }

void ZCustomButton::LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository* repository) {
  ZCustomKnob::LoadCustomDefinition(item, repository);
  if (Image.Members.empty()) return;
  FrameHeight = ZHasDefinitionKey(item, "height") ? ZDefinitionInt(item, "height", 0) : ZNominalSize(Image).y / 2;
  Size.y = FrameHeight;
}

void ZCustomButton::Click(ZVector2DT<int> position) { OnClick.Execute(ZEventProcessor::Global, ZOnClickParams(this, position)); }

void ZCustomButton::GetHelpInfo(ZXmlItem& item) {
  // A button is clicked, not dragged: none of the knob's lines.
  ZControl::GetHelpInfo(item);
  SetCommandHelp(item);
}

void ZCustomButton::SetCommandHelp(ZXmlItem& item) {
  SetHelpNames(item, "Button",
               "Buttons run the editor's commands: the A/B slots, copying a slot, undo and redo, the presets.");
  AddHelpLine(item, "<control>Click using the left mouse button</control> runs the button's command.");
}
