#pragma once
// The editor's picture as a host sees it: what the editor's view drew into
// its Core Graphics context on the bitmap road, gathered into one RGBA
// image at the view's size, and written as a PNG file.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class NSView;

namespace vhost {

struct Picture {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgba;  // rows top first
  // Read back from the OpenGL road (else gathered from the bitmap road).
  bool OpenGL = false;
};

// One piece of user input for the editor's window, in the editor's pixels
// from its top-left corner (as its frame is written): the left button
// pressed at (X, Y) and held while the frame is taken (let go once it is),
// a click there, a drag from (X, Y) to (ToX, ToY), or a wheel turn of Delta
// notches there, or a right click there whose menu window is the picture
// (the menu then ends with nothing picked; Left: a left click, for the
// pop-up a value control opens). After a click, drag or wheel turn the
// pointer leaves the editor's controls.
struct Gesture {
  enum Kind { Press, Click, Drag, Wheel, Menu };
  Kind Type = Click;
  int X = 0, Y = 0, ToX = 0, ToY = 0;
  double Delta = 0;
  bool Left = false;
};
// Parses "X,Y" (press, click, menu), "X1,Y1:X2,Y2" (drag) or "X,Y,DELTA" (wheel);
// false when the text is not of that form.
bool ParseGesture(Gesture::Kind kind, const std::string& text, Gesture& gesture);

// Runs the main loop (the user-interface tick) until view drew a frame,
// delivers the input to it as mouse events of the host's window (each
// followed by the loop, as a host runs it between events), then asks it
// for a whole frame: on the bitmap road what it drew into its Core
// Graphics context, on the OpenGL road its layer's surface read back.
// False with a reason.
bool CaptureView(NSView& view, const std::vector<Gesture>& input, Picture& picture, std::string& error);
// What runs after each gesture, as a host's engine runs blocks while its
// user works the editor (the editor command processes silence there, so
// that what the audio thread takes from a gesture, a trigger's press, is
// shown). Main thread; none by default.
void SetAfterGesture(std::function<void()> run);
// A host's parent view for an editor, the content view of a borderless
// window of its own as a host's views are (the window carries the display's
// backing scale). ReleaseHostView gives both up.
NSView* NewHostView(double width, double height);
void ReleaseHostView(NSView* parent);
// The first subview of a host's parent view (the editor's), or null.
NSView* EditorViewIn(NSView& parent);
// An 8-bit RGBA PNG file; false with a reason.
bool WritePNG(const std::string& path, const Picture& picture, std::string& error);

}  // namespace vhost
