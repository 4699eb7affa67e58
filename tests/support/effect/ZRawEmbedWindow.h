#pragma once
// The editor window of the case modules written on the kits alone (VST 2
// and VST 3): a 200 x 120 window of its own X connection inside the host's,
// which draws two bands once it is shown. How it shows is the case's:
// as an XEmbed client asking the embedder to map it (drawn only once the
// embedder has also told it it is embedded), as one whose _XEMBED_INFO does
// not ask (it never appears), mapped by itself with a window type set
// through atoms the module looked up, or mapped by itself and never drawn.
// Its events are handled when the host's loop calls Pump (a VST 2 editor's
// idle, a VST 3 run loop's timer). Host main thread only; allocates (Xlib);
// throws nothing.

class ZRawEmbedWindow {
public:
  enum class Show {
    AskMapped,    // _XEMBED_INFO asks to be mapped
    AskUnmapped,  // _XEMBED_INFO does not ask: never shown
    MapTyped,     // maps itself, _NET_WM_WINDOW_TYPE set with the given atoms
    MapBlank,     // maps itself, never draws
  };
  static constexpr int Width = 200, Height = 120;

  explicit ZRawEmbedWindow(Show show) : mShow(show) {}
  ~ZRawEmbedWindow() { Close(); }
  ZRawEmbedWindow(const ZRawEmbedWindow&) = delete;
  ZRawEmbedWindow& operator=(const ZRawEmbedWindow&) = delete;

  // Makes the window inside parent (an X11 window id); false without a
  // display. windowType and normal are the atoms MapTyped sets (None where
  // the module found none).
  bool Open(unsigned long parent, unsigned long windowType = 0, unsigned long normal = 0);
  // Handles the window's events, drawing when it is due.
  void Pump();
  void Close();
  bool IsOpen() const { return mDisplay != nullptr; }

private:
  void Draw();
  const Show mShow;
  void* mDisplay = nullptr;
  unsigned long mWindow = 0;
  unsigned long mXEmbed = 0;
  bool mShown = false;
  // Told XEMBED_EMBEDDED_NOTIFY by the embedder (a window that maps itself
  // waits for no embedder).
  bool mEmbedded = false;
};
