// Buttons and check boxes with a title and an info text.
#include "gui/dialogs/ZButtonWithInfo.h"

#include "core/ZStringFormatter.h"
#include "gui/stml/ZSTML.h"

namespace {

// The filled pattern as a styled-text content, aligned left and centred.
void ZSetInfoContent(ZControlContent& control, const char* pattern, const ZStringT<60>& title,
                     const ZStringT<60>& info) {
  // The title fills {0} and the info {1}: with "<b>{0}</b><p>{1}", the title "Fast" and the info
  // "Skips checks" give "<b>Fast</b><p>Skips checks".
  const ZStringT<60> text = ZStringFormatter(ZStringT<60>(pattern)).arg(title).arg(info).GetString();
  auto* stml = new ZSTML;
  ZContent content;
  // Until the content receives stml, this pointer is the only one to it, so a failing Load has to
  // delete it here before passing the exception on.
  try {
    stml->Load(text);
  } catch (...) {
    delete stml;
    throw;
  }
  content.GetData().SetSTML(stml);
  control.SetContent(content);
  // The alignment is changed in the control's own content, so it comes after SetContent, which
  // would replace it, and under that content's lock.
  ZLockerT<1> lock(&control.ContentLock, true, 1);
  control.GetContentRef().GetData().Alignment = ZAlignment::Left;
}

}  // namespace

ZButtonWithInfo::ZButtonWithInfo(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& title,
                                 const ZStringT<60>& info)
    : ZButton(parent, id, ZContent()) {
  ZSetInfoContent(*this, "<p><b>{0}</b><p>{1}", title, info);
}

ZCheckBoxWithInfo::ZCheckBoxWithInfo(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& title,
                                     const ZStringT<60>& info, ZTypeStorage<char, char> state)
    : ZCheckBox(parent, id, ZContent(ZStringT<60>(), ZContentData::DefaultTextFlags | ZContentData::OneLine),
                state) {
  ZSetInfoContent(*this, "<b>{0}</b><p>{1}", title, info);
}
