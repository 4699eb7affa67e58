// Browsing for an audio file: the file dialog over the audio types, the
// chosen file loaded into a buffer. Here rather than with the dialog, which
// lies below the audio files.
#include <memory>

#include "audiofiles/ZAudioBuffer.h"
#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZPathFormat.h"
#include "gui/ZContent.h"
#include "gui/dialogs/ZFileDialog.h"
#include "gui/dialogs/ZFileSelector.h"
#include "gui/dialogs/ZInfoDialog.h"

bool ZFileDialog::BrowseForAudioFile(ZControl& parent, ZAudioBuffer& buffer, const ZStringT<60>& title,
                                     const ZStringT<60>& name, ZStringT<60>* chosenPath,
                                     const ZStringT<60>& rootPath) {
  const ZStringT<60> id = name.IsEmpty() ? ZStringT<60>("LoadAudio") : name;
  const ZStringT<60> caption = title.IsEmpty() ? ZStringT<60>("Load audio file") : title;
  ZStringT<60> path;
  {
    std::unique_ptr<ZFileDialog> dialog(
        new ZFileDialog(parent, id, 0, caption, ZFileFilter::Audio, rootPath, ZSet<short>(62)));
    struct Destroy {
      ZFileDialog& D;
      ~Destroy() { D.DestroySystemWindow(); }
    } destroy{*dialog};
    if (dialog->DoModal() != ZModalOk) return false;
    path = ZPathFormat<0>::AppendPath(dialog->FileSelector->GetCurrentPath(), dialog->GetFileName());
  }
  if (chosenPath) *chosenPath = path;
  try {
    buffer.Load(path);
    buffer.FileName = path;
    return true;
  } catch (const ZException&) {
    ZShowError(parent, ZContent(ZStringFormatter("Error loading file \"{0}\".").arg(path).GetString()),
               ZStringT<60>());
    return false;
  }
}
