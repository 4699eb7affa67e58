#pragma once
// The offline host's view of a plug-in format: a loaded module and the
// instances made from it. Each host interface (VST 3, VST 2, AAX)
// implements these two classes; the commands of the host use nothing
// else.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "appkit/ZSystemEntry.h"

namespace vhost {

void RunSharedLoop(double seconds);

// A parameter point and a note of the first processed block.
struct Point {
  uint32_t Id;
  int32_t Offset;
  double Value;
};
struct Note {
  int32_t Offset;
  int16_t Pitch;
  // 0 .. 127; 0 makes a note-off.
  int16_t Velocity;
};

struct Settings {
  double Rate = 48000.0;
  int Block = 512;
  bool Offline = true;
};

struct Picture;
struct Gesture;

// Whether a saved state holds nothing: no bytes, or only zeros (an empty
// text's end), as a plug-in without state saves.
inline bool StateHoldsNothing(const std::vector<uint8_t>& state) {
  for (uint8_t byte : state)
    if (byte != 0) return false;
  return true;
}

class Instance {
public:
  virtual ~Instance() = default;
  // Sets the instance up for stereo processing; false with a reason.
  virtual bool Setup(const Settings& settings, std::string& error) = 0;
  virtual int Latency() = 0;
  // One block; points and notes apply to it. Audio thread of the host.
  virtual void Process(float* const* inputs, float* const* outputs, int samples, const std::vector<Point>& points,
                       const std::vector<Note>& notes) = 0;
  // Outgoing MIDI events of the last block.
  virtual int OutgoingEvents() = 0;
  virtual int ParameterCount() = 0;
  virtual std::string ParameterTitle(int index) = 0;
  virtual double ParameterValue(int index) = 0;
  // Whether the format marks the parameter as one the host cannot set (a
  // read-only or output value, such as a meter).
  virtual bool ParameterReadOnly(int index) {
    (void)index;
    return false;
  }
  // Whether the format has that mark at all (VST 2 has none).
  virtual bool MarksReadOnly() { return true; }
  // The parameter's flags that contradict each other or its other facts
  // (automatable and read-only at once), in words; empty when none or
  // where the format has no flags.
  virtual std::string ParameterFlagFault(int index) {
    (void)index;
    return std::string();
  }
  // A flush (a process call of 0 samples) that sets the bypass, then the
  // bypass read back from the controller given the component's state, as
  // the format's reference validator does: 1 when it reads back, 0 when
  // not (fault says how), -1 when the format has no flush or the plug-in
  // no bypass (fault says which). The bypass is set off again after.
  virtual int FlushBypass(std::string& fault) {
    fault = "the format has no flush";
    return -1;
  }
  virtual bool SaveState(std::vector<uint8_t>& state) = 0;
  virtual bool LoadState(const std::vector<uint8_t>& state) = 0;
  // Whether the plug-in keeps its state in a block of its own (else the
  // format's state is its parameter values).
  virtual bool HasChunk() { return true; }
  // What the last state calls answered that the format allows but that is
  // unusual (empty when nothing); reading clears it.
  virtual std::string TakeStateNote() { return std::string(); }
  // Why the editor cannot be opened here (no editor, no display), or empty.
  virtual std::string EditorUnavailable() { return std::string(); }
  // Whether the plug-in makes sound only from notes.
  virtual bool IsInstrument() { return false; }
  // The audio buses as set up ("buses: in 2 out 2"), where the format has
  // buses of its own; else empty.
  virtual std::string BusNote() { return std::string(); }
  // Why the format hands no parent of another window system.
  virtual std::string ForeignParentNote() { return "the format hands the editor no parent"; }
  // Opens the editor headless, reads its size and closes it.
  virtual bool OpenEditor(int& width, int& height, std::string& error) = 0;
  // Opens the editor through the format's own view sequence in a view of
  // the host, runs the user-interface tick until it drew a frame, delivers
  // the input as the host's window does and takes the frame
  // (ZHostEditorPicture.h), then closes it. False with a reason.
  virtual bool CaptureEditor(const std::vector<Gesture>& input, Picture& picture, std::string& error) {
    (void)input, (void)picture;
    error = "this format cannot show the editor's picture";
    return false;
  }
  // Offers the editor a parent handle of another window system (as a host
  // on another platform would): 1 when the editor refused it, 0 when it
  // took it (then it is closed again), -1 when the format hands no parent.
  // The editor in a real X11 window of the host's (DISPLAY), opened as
  // Linux hosts open one, its input sent through the server and its picture
  // read back from it; false with a reason.
  virtual bool CaptureEditorX11(const std::vector<Gesture>& input, Picture& picture, std::string& error) {
    (void)input;
    (void)picture;
    error = "the format has no X11 editor here";
    return false;
  }
  virtual int OfferForeignParent(void* parent) {
    (void)parent;
    return -1;
  }
  virtual void Shutdown() = 0;

  // Stops processing and starts it again, without a new set-up.
  virtual void Restart() = 0;
  // A new set-up with the settings of the last one, as a host does when
  // the plug-in's latency changed.
  virtual bool Resetup(std::string& error) = 0;
  // Whether Latency() follows a new set-up at once; else it follows once
  // Idle ran the plug-in's timer.
  virtual bool ReportsLatencyOnSetup() { return true; }
  // Idles for seconds as a host does between blocks, through the format's
  // own calls, so the plug-in's main-thread timers run. Main thread.
  virtual void Idle(double seconds) { RunSharedLoop(seconds); }
  // Whether a point reaches the plug-in at its offset in the block (else
  // at the block's start).
  virtual bool PointsHavePositions() { return true; }
  // The identifier of a parameter in points.
  virtual uint32_t ParameterId(int index) { return uint32_t(index); }
  // Sets a parameter from the main thread through the format's own call;
  // the plug-in has it once the next block is processed.
  virtual void SetParameter(int index, double value) = 0;
  // Whether a host may make that call from a thread of its own (an
  // automation thread) too; else it hands such values to the next block.
  virtual bool SetsParametersFromAnyThread() { return true; }
  // The text of a value and the value parsed from a text, where the format
  // has those calls (false otherwise).
  virtual bool ValueText(int index, double value, std::string& text) {
    (void)index, (void)value, (void)text;
    return false;
  }
  virtual bool ParseText(int index, const std::string& text, double& value) {
    (void)index, (void)text, (void)value;
    return false;
  }
};

class Format {
public:
  virtual ~Format() = default;
  virtual bool Load(const std::string& path, std::string& error) = 0;
  // After a failed Load: the module opened but has no entry point of this
  // format (a module of other formats), rather than a broken one.
  bool Absent() const { return mAbsent; }
  virtual void PrintInfo(std::ostream& out) = 0;
  virtual std::unique_ptr<Instance> Create(std::string& error) = 0;
  // The names of the module's audio classes, where a module of the format
  // may hold several (else empty: the one it has).
  virtual std::vector<std::string> AudioClasses() { return {}; }
  // Create makes the class of that index of AudioClasses from now on.
  virtual void SelectClass(size_t index) { (void)index; }

protected:
  bool mAbsent = false;
};

// The indices of classes (AudioClasses) to test: the one named (by name or
// index), else each; a module that lists none has its one, index 0. False
// with a reason when none has that name.
bool ChooseClasses(const std::vector<std::string>& classes, const std::string& named, std::vector<size_t>& chosen,
                   std::string& error);

// The format of a name ("vst3", "vst2", "aax"), or null.
std::unique_ptr<Format> MakeFormat(const std::string& name);
std::unique_ptr<Format> MakeVST2Format();
std::unique_ptr<Format> MakeAAXFormat();
std::unique_ptr<Format> MakeAUFormat();
// LV2 through lilv (ZHostFormatLV2.cpp).
std::unique_ptr<Format> MakeLV2Format();

// Runs the host's own main loop (its events and timers) for seconds of the
// platform clock, which it moves from one due timer to the next instead of
// waiting. A module's timers run in its own copy of the loop, which the
// formats' calls drive (Instance::Idle). Main thread.
void RunMainLoop(double seconds);
// Takes the system table a module exports (ZSystemEntry), if it has one
// of this build's layout; the last module opened keeps it (the host never
// closes a module, so the table stays valid).
void UseModuleSystem(void* library);
// The module's system table (else the host's own): how a host of the Cocoa
// view road and the AU and AAX stand-in formats reaches the one system it
// shares with its modules on that platform.
const ZSystemCalls& ModuleSystem();
// The host's loop and the module's (ModuleSystem), each for seconds of its
// stepped clock: the one main loop of that platform.
void RunSharedLoop(double seconds);
// Calls idle about every 10 ms of the system clock for seconds (at least
// once), running the host's loop between: a Linux host's idle. Main thread.
void IdleFor(double seconds, const std::function<void()>& idle);

// The alerts the module shows (through its system table) go to standard
// error as they come, or, from CollectModuleAlerts until TakeModuleAlerts,
// into the list that returns. Any thread.
void CollectModuleAlerts();
std::vector<std::string> TakeModuleAlerts();

// Opens a module: a .so, or a .vst3 bundle folder (its module for this
// platform). Null with a reason.
void* OpenModule(const std::string& path, std::string& error);

}  // namespace vhost
