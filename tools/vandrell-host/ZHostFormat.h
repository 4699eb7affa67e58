#pragma once
// The offline host's view of a plug-in format: a loaded module and the
// instances made from it. Each host interface (VST 3, VST 2, AAX)
// implements these two classes; the commands of the host use nothing
// else.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace vhost {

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
  virtual bool SaveState(std::vector<uint8_t>& state) = 0;
  virtual bool LoadState(const std::vector<uint8_t>& state) = 0;
  // Opens the editor headless, reads its size and closes it.
  virtual bool OpenEditor(int& width, int& height, std::string& error) = 0;
  virtual void Shutdown() = 0;
};

class Format {
public:
  virtual ~Format() = default;
  virtual bool Load(const std::string& path, std::string& error) = 0;
  virtual void PrintInfo(std::ostream& out) = 0;
  virtual std::unique_ptr<Instance> Create(std::string& error) = 0;
};

// The format of a name ("vst3", "vst2", "aax"), or null.
std::unique_ptr<Format> MakeFormat(const std::string& name);
std::unique_ptr<Format> MakeVST2Format();
std::unique_ptr<Format> MakeAAXFormat();

// Opens a module: a .so, or a .vst3 bundle folder (its module for this
// platform). Null with a reason.
void* OpenModule(const std::string& path, std::string& error);

}  // namespace vhost
