#pragma once
// ZControlContent: the control that shows one ZContent: it measures its
// least and plastic client size from the content and paints it into its
// content rectangle; a vertical text (turned a quarter turn) may stand in
// for the content. The base of static texts, labels, colour boxes, buttons
// and value controls. ContentLock (recursive) guards the content and the
// vertical-text fields; everything else is user-interface thread only.
#include <functional>
#include <type_traits>

#include "core/ZEvent.h"
#include "core/ZLock.h"
#include "core/ZOnItemParams.h"
#include "graphics/ZAlphaMask.h"
#include "gui/ZContent.h"
#include "gui/ZControl.h"
#include "gui/ZLayoutGrid.h"

class ZControlContent : public ZControl {
public:
  ZControlContent(ZControl& parent, const ZStringT<60>& id, const ZContent& content = ZContent());

  // The control's keys, then the content keys on the same element.
  void LoadDefinition(ZXmlItem& item) override;
  void DeInitializeStyle() override;
  void GetMinimalClientAreaSize(int& x, int& y) override;
  int GetPlasticClientSize(char axis, int size) override;
  bool PaintBackground(ZDrawer& drawer) override;
  void Paint(ZDrawer& drawer) override;

  // Subclasses fill the content here when it is set.
  virtual void InitContent(ZContent&) {}
  // A shared copy of the content, taken under the lock; value controls
  // build theirs for a drawer and a client size.
  virtual ZContent GetContent(ZDrawer* drawer, const ZVector2DT<int>& size);
  virtual ZContent& GetContentRef() { return Content; }

  // Shares content, lets InitContent fill it, then repaints.
  void SetContent(const ZContent& content);
  // The same without the repaint.
  void SetContentUnsafe(const ZContent& content);
  // Centred both ways on one line, filling the width; the content record
  // becomes this control's own first.
  void SetCenteredLabel();
  // Shown turned instead of the content (empty: none); rendered on demand.
  void SetVerticalText(const ZStringT<60>& text, char direction);
  // Renders a pending vertical text into its mask and shows it.
  void PreparePainting();

  // The small fields stand with the content, before the vertical text's
  // large ones: measuring and painting read them together.
  ZContent Content;
  ZLock ContentLock;
  uint8 VerticalTextDirection = 1;
  // 1: the least client width comes from the content, 2: the height.
  uint8 MeasureFlags = 3;
  uint8 ContentAlpha = 255;
  ZStringT<60> VerticalText;
  ZAlphaMask VerticalTextMask;

};

// A text that belongs to its parent: input goes to the parent.
class ZStatic : public ZControlContent {
public:
  // Without fill the text keeps its own width.
  ZStatic(ZControl& parent, const ZStringT<60>& id, const ZContent& content, char fill = 0);
};

// A static text in front of a control, left and centred in its cell; its
// least width includes the style's label space.
class ZLabel : public ZControlContent {
public:
  ZLabel(ZControl& parent, const ZStringT<60>& id, const ZContent& content, char = 0);
  void GetMinimalClientAreaSize(int& x, int& y) override;
};

// A static text broken into lines, filling its cell.
class ZStaticMultiLine : public ZStatic {
public:
  ZStaticMultiLine(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& text, ZSet<char> textFlags);
};

// A content control whose two documentation steps run handlers of its own
// events (a button documents the dialog it opens, say).
template <class Base>
class ZControlWithForwardGenerateDocCallback : public Base {
public:
  ZControlWithForwardGenerateDocCallback(ZControl& parent, const ZStringT<60>& id)
    requires std::is_constructible_v<Base, ZControl&, const ZStringT<60>&, ZContent>
      : Base(parent, id, ZContent()) {}
  // Over a base without content.
  ZControlWithForwardGenerateDocCallback(ZControl& parent, const ZStringT<60>& id)
    requires(!std::is_constructible_v<Base, ZControl&, const ZStringT<60>&, ZContent>)
      : Base(parent, id) {}

  // Prepares the control and its children, then runs OnPrepareGenerateDoc
  // at once (a handler sees the control expanded and enabled).
  void PrepareGenerateDoc() override {
    Base::PrepareGenerateDoc();
    OnPrepareGenerateDoc.ExecuteImmediately(ZOnNotifyParams(this));
  }
  // Runs OnForwardGenerateDoc at once with the page's context.
  void ForwardGenerateDoc(ZDocumentationContext& context) override { ExecuteForwardGenerateDoc(context); }
  // The same; true when a handler ran.
  bool ExecuteForwardGenerateDoc(ZDocumentationContext& context) {
    return OnForwardGenerateDoc.ExecuteImmediately(ZOnItemParams<ZDocumentationContext*>(&context, this));
  }

  ZEvent<ZOnNotifyParams> OnPrepareGenerateDoc;
  ZEvent<ZOnItemParams<ZDocumentationContext*>> OnForwardGenerateDoc;
};

template <class L>
L* ZControl::CreateLabelForControl(const ZContent& content, ZControl& control) {
  ZLayout* layout = Layouts.GetCount() > 0 ? Layouts[Layouts.GetCount() - 1] : new ZLayoutGrid(*this, 2);
  ZStringT<60> id(control.ID);
  id << ZStringT<60>("Label");
  L* label = new L(*this, id, content, 0);
  label->LayoutRatio = ZVector2DT<int>(0, 0);
  layout->Add(*label);
  control.LayoutRatio.x = 100;
  control.Label = label;
  layout->Add(control);
  return label;
}
