#pragma once
// ZControlContent: a control that shows a ZContent. The least the buttons
// and value controls stand on (shown content, its hooks and alpha); the
// content controls complete measuring and painting. User-interface thread.
#include "core/ZEvent.h"
#include "core/ZOnItemParams.h"
#include "gui/ZContent.h"
#include "gui/ZControl.h"

class ZControlContent : public ZControl {
public:
  // Shares content's record.
  ZControlContent(ZControl& parent, const ZStringT<60>& id, const ZContent& content = ZContent())
      : ZControl(parent, id), Content(content) {}

  // Called when the shown content is set; nothing here.
  virtual void InitContent(ZContent& content) { (void)content; }
  // The content to show now.
  virtual ZContent GetContent() { return Content; }
  virtual ZContent& GetContentRef() { return Content; }
  // Shows content (sharing its record), then InitContent and a repaint.
  void SetContentUnsafe(const ZContent& content) {
    Content = content;
    InitContent(Content);
    Invalidate();
  }

  ZContent Content;
  uint8 ContentAlpha = 255;
};

// A content control whose two documentation steps run handlers of its own
// events (a button documents the dialog it opens, say).
template <class Base>
class ZControlWithForwardGenerateDocCallback : public Base {
public:
  ZControlWithForwardGenerateDocCallback(ZControl& parent, const ZStringT<60>& id) : Base(parent, id, ZContent()) {}

  // Prepares the control and its children, then runs OnPrepareGenerateDoc
  // at once (a handler sees the control expanded and enabled).
  void PrepareGenerateDoc() override {
    Base::PrepareGenerateDoc();
    OnPrepareGenerateDoc.ExecuteImmediately(ZOnNotifyParams(this));
  }
  // Runs OnForwardGenerateDoc at once with the page's context.
  void ForwardGenerateDoc(ZDocumentationContext& context) override {
    OnForwardGenerateDoc.ExecuteImmediately(ZOnItemParams<ZDocumentationContext*>(&context, this));
  }

  ZEvent<ZOnNotifyParams> OnPrepareGenerateDoc;
  ZEvent<ZOnItemParams<ZDocumentationContext*>> OnForwardGenerateDoc;
};
