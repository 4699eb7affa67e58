#pragma once
// Modal message windows: an information window showing content with a
// Close button, a yes/no question, an error window and a read-only
// multi-line text window. Until the dialogs exist, each call goes to a hook
// that the window system (or a test) sets; without one nothing is shown
// (and a question is not answered yes). User-interface thread; each returns when
// its window closes.
#include "core/ZString.h"
#include "gui/ZContent.h"
#include "gui/ZControl.h"

struct ZInfoDialogHooks {
  static inline void (*ShowInfo)(ZControl& parent, const ZContent& content, const ZStringT<60>& title) = nullptr;
  static inline void (*ShowEditTextMultiLineReadOnly)(ZControl& parent, const ZStringT<60>& title,
                                                      const ZStringT<60>& text) = nullptr;
  static inline void (*ShowError)(ZControl& owner, const ZContent& content, const ZStringT<60>& caption) = nullptr;
  // True exactly when the window ended with yes.
  static inline bool (*ShowYesNo)(ZControl& owner, const ZContent& content, char yesIsDefault,
                                  const ZStringT<60>& caption) = nullptr;
};

inline void ZShowInfo(ZControl& parent, const ZContent& content, const ZStringT<60>& title) {
  if (ZInfoDialogHooks::ShowInfo) ZInfoDialogHooks::ShowInfo(parent, content, title);
}

inline void ZShowEditTextMultiLineReadOnly(ZControl& parent, const ZStringT<60>& title, ZStringT<60> text) {
  if (ZInfoDialogHooks::ShowEditTextMultiLineReadOnly)
    ZInfoDialogHooks::ShowEditTextMultiLineReadOnly(parent, title, text);
}

// A modal error window; the caption is "Error" when the given one is empty.
inline void ZShowError(ZControl& owner, const ZContent& content, const ZStringT<60>& caption) {
  if (ZInfoDialogHooks::ShowError)
    ZInfoDialogHooks::ShowError(owner, content, caption.GetLength() ? caption : ZStringT<60>("Error"));
}

// A modal question with Yes and No (Yes the default button when
// yesIsDefault is set); the caption is "Question" when the given one is
// empty. True exactly when Yes ended it.
inline bool ZShowYesNo(ZControl& owner, const ZContent& content, char yesIsDefault, const ZStringT<60>& caption) {
  if (!ZInfoDialogHooks::ShowYesNo) return false;
  return ZInfoDialogHooks::ShowYesNo(owner, content, yesIsDefault,
                                     caption.GetLength() ? caption : ZStringT<60>("Question"));
}
