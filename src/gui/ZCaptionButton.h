#pragma once
// ZCaptionButton: a user button in a window's caption. The window owns its
// caption buttons and deletes them with itself. User-interface thread.
class ZCaptionButton {
public:
  virtual ~ZCaptionButton() = default;
  // Told when the owning control is initialised; nothing here.
  virtual void InitializeControl() {}
};
