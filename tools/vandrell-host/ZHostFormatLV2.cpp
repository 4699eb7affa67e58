// The LV2 format of the offline host, through Debian's lilv: --module is a
// bundle folder (its first plug-in) or a plug-in URI (found on LV2_PATH
// and the system's folders). The host offers urid:map and urid:unmap,
// options (the block lengths and the rate), bufsz:boundedBlockLength,
// log:log and worker:schedule (the work done at once, its answers handed
// over before the next block); it sends a time:Position to each atom input
// that takes one (120 BPM, 4/4, playing, as the other formats' transport)
// and keeps every port connected: its stereo signal to the first two audio
// inputs (the rest silent), the first two audio outputs back (a mono one on
// both). Parameters are the control ports in index order, values
// normalised over each port's range, outputs read-only; control ports have
// no position in a block. The state is lilv's state of the instance as
// Turtle text (the state interface's properties and the port values).
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <ostream>
#include <sys/stat.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include "ZHostFormat.h"
#include "ZHostWatch.h"
#include "ZIsolation.h"

namespace vhost {
namespace {

// Samples each buffer holds: the largest block the host's commands process.
constexpr int LV2BufferFrames = 8192;
// Bytes of each atom port's buffer.
constexpr uint32_t LV2AtomBytes = 65536;

// The world and its URIDs, shared by the format's instances. URIDs may be
// mapped from any thread: a lock of the host's.
struct World {
  // Owns the plug-in descriptions that the rest of the code points into. Freeing it in the
  // destructor ends the life of each LilvPlugin pointer taken from it, so instances and plug-in
  // lists must not be used after their World is gone.
  LilvWorld* Lilv = lilv_world_new();
  std::mutex Lock;
  // Ids and Names are two directions of one table: Ids gives the number of a URI, and Names[number
  // - 1] gives the URI back. Entries are added and never removed, so a number keeps its meaning as
  // long as the World lives.
  std::map<std::string, LV2_URID> Ids;
  std::vector<std::string> Names;
  // Both structures carry this object's address as their handle, so the World has to stay where it
  // was built.
  LV2_URID_Map Map{this, &World::MapURI};
  LV2_URID_Unmap Unmap{this, &World::UnmapURI};
  ~World() { lilv_world_free(Lilv); }
  // Gives a URI its number, adding it to the table on first sight. A null URI gives 0, which LV2
  // reserves for a failed mapping. That return comes before HostRecordsWork(true); any return
  // added further down has to pass the matching HostRecordsWork(false).
  static LV2_URID MapURI(LV2_URID_Map_Handle handle, const char* uri) {
    World& w = *static_cast<World*>(handle);
    if (!uri) return 0;
    HostRecordsWork(true);
    LV2_URID id = 0;
    {
      std::lock_guard<std::mutex> lock(w.Lock);
      auto found = w.Ids.find(uri);
      if (found != w.Ids.end()) {
        id = found->second;
      } else {
        // The name goes in before the size is read, so numbers start at 1 and 0 stays free: the
        // first URI makes the size 1 and gets id 1, stored at Names[0].
        w.Names.push_back(uri);
        id = w.Ids[uri] = LV2_URID(w.Names.size());
      }
    }
    HostRecordsWork(false);
    return id;
  }
  // The inverse of MapURI, under the same lock. Id 3 reads Names[2], while 0 and numbers not yet
  // handed out give null.
  static const char* UnmapURI(LV2_URID_Unmap_Handle handle, LV2_URID id) {
    World& w = *static_cast<World*>(handle);
    std::lock_guard<std::mutex> lock(w.Lock);
    return id >= 1 && id <= w.Names.size() ? w.Names[id - 1].c_str() : nullptr;
  }
  LV2_URID Id(const char* uri) { return MapURI(this, uri); }
  LilvNode* URI(const char* uri) { return lilv_new_uri(Lilv, uri); }
};

// What the instance keeps of a port's description, read once in its constructor so that later code
// needs no more lilv queries about ports. Points holds the scale points as value and label, with
// values in the port's own range.
struct Port {
  enum Kind { Audio, Control, Atom, CV, Other } Type = Other;
  bool Input = false;
  bool Optional = false;
  bool Position = false;
  bool Latency = false;
  std::string Symbol, Name;
  float Minimum = 0.0f, Maximum = 1.0f, Default = 0.0f;
  std::vector<std::pair<float, std::string>> Points;
};

// The message type is ignored, so errors, warnings and traces alike go to stderr. The result is
// vfprintf's count of characters, as the log interface expects.
int LogPrintf(LV2_Log_Handle, LV2_URID, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = std::vfprintf(stderr, format, args);
  va_end(args);
  return n;
}
int LogVPrintf(LV2_Log_Handle, LV2_URID, const char* format, va_list args) {
  return std::vfprintf(stderr, format, args);
}

// One running plug-in. The constructor reads the ports, Setup instantiates, connects and
// activates, Process runs blocks, and Shutdown undoes Setup. The plug-in works directly on
// mValues, mBuffers and mAtoms through addresses given to it once in Setup; mRunLock keeps blocks
// apart from parameter changes, restores and restarts.
class LV2Instance final : public Instance {
public:
  LV2Instance(World& world, const LilvPlugin* plugin) : mWorld(world), mPlugin(plugin) {
    const uint32_t n = lilv_plugin_get_num_ports(plugin);
    std::vector<float> minimum(n), maximum(n), defaults(n);
    // lilv writes NaN for a bound or default that the description leaves out; the loop below
    // replaces these.
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());
    LilvNode* input = world.URI(LV2_CORE__InputPort);
    LilvNode* audio = world.URI(LV2_CORE__AudioPort);
    LilvNode* control = world.URI(LV2_CORE__ControlPort);
    LilvNode* atom = world.URI(LV2_ATOM__AtomPort);
    LilvNode* cv = world.URI(LV2_CORE__CVPort);
    LilvNode* optional = world.URI(LV2_CORE__connectionOptional);
    LilvNode* position = world.URI(LV2_TIME__Position);
    LilvNode* latency = world.URI(LV2_CORE__latency);
    LilvNode* reports = world.URI(LV2_CORE__reportsLatency);
    LilvNode* designationKey = world.URI(LV2_CORE__designation);
    for (uint32_t i = 0; i < n; ++i) {
      const LilvPort* p = lilv_plugin_get_port_by_index(plugin, i);
      Port port;
      port.Input = lilv_port_is_a(plugin, p, input);
      port.Optional = lilv_port_has_property(plugin, p, optional);
      // The first matching class decides. A port of none of these classes becomes Other, which
      // Setup accepts only when its connection is optional.
      port.Type = lilv_port_is_a(plugin, p, audio)     ? Port::Audio
                  : lilv_port_is_a(plugin, p, control) ? Port::Control
                  : lilv_port_is_a(plugin, p, atom)    ? Port::Atom
                  : lilv_port_is_a(plugin, p, cv)      ? Port::CV
                                                       : Port::Other;
      port.Position = port.Type == Port::Atom && lilv_port_supports_event(plugin, p, position);
      // A latency port may be marked in two ways, by its designation or by the reportsLatency
      // property, and either is enough.
      if (LilvNode* d = lilv_port_get(plugin, p, designationKey)) {
        port.Latency = lilv_node_equals(d, latency);
        lilv_node_free(d);
      }
      port.Latency = port.Latency || lilv_port_has_property(plugin, p, reports);
      // Keeps the mark for control outputs alone, because Latency() reads the number from mValues,
      // which the plug-in writes only through such a port.
      port.Latency = port.Latency && !port.Input && port.Type == Port::Control;
      // The symbol node belongs to the port and is not freed, whereas lilv_port_get_name below
      // returns a new node that the caller has to free.
      port.Symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, p));
      if (LilvNode* name = lilv_port_get_name(plugin, p)) {
        port.Name = lilv_node_as_string(name);
        lilv_node_free(name);
      }
      // Missing bounds become 0 and 1, and a missing default becomes the minimum: a port with
      // minimum 20 and no default starts at 20.
      port.Minimum = std::isnan(minimum[i]) ? 0.0f : minimum[i];
      port.Maximum = std::isnan(maximum[i]) ? 1.0f : maximum[i];
      port.Default = std::isnan(defaults[i]) ? port.Minimum : defaults[i];
      if (LilvScalePoints* points = lilv_port_get_scale_points(plugin, p)) {
        LILV_FOREACH(scale_points, k, points) {
          const LilvScalePoint* sp = lilv_scale_points_get(points, k);
          port.Points.emplace_back(lilv_node_as_float(lilv_scale_point_get_value(sp)),
                                   lilv_node_as_string(lilv_scale_point_get_label(sp)));
        }
        lilv_scale_points_free(points);
      }
      mPorts.push_back(port);
    }
    for (LilvNode* node : {input, audio, control, atom, cv, optional, position, latency, reports, designationKey})
      lilv_node_free(node);
    // Maps parameter numbers to port numbers. With ports audio, audio, control, audio, control the
    // list is {2, 4}, so parameter 1 is port 4. Control outputs are included and show up as
    // read-only parameters.
    for (size_t i = 0; i < mPorts.size(); ++i)
      if (mPorts[i].Type == Port::Control) mParameters.push_back(int(i));
  }
  ~LV2Instance() override { Shutdown(); }

  bool Setup(const Settings& settings, std::string& error) override {
    // The port buffers have a fixed length and are connected once, so a larger block would not fit
    // them.
    if (settings.Block > LV2BufferFrames) {
      error = "blocks above " + std::to_string(LV2BufferFrames) + " samples";
      return false;
    }
    // A mandatory port of unknown kind would have to be connected to null, which LV2 permits only
    // for optional ports, so Setup stops before anything is instantiated.
    for (size_t i = 0; i < mPorts.size(); ++i)
      if (mPorts[i].Type == Port::Other && !mPorts[i].Optional) {
        error = "port " + std::to_string(i) + " (" + mPorts[i].Symbol + ") is of a kind this host does not connect";
        return false;
      }
    mSettings = settings;
    mRate = settings.Rate;
    mMinBlock = 1;
    // A block setting of 0 or less becomes 1, so that the maximum never falls below the minimum of
    // 1 announced beside it.
    mMaxBlock = settings.Block < 1 ? 1 : settings.Block;
    mNominalBlock = mMaxBlock;
    mSampleRate = float(settings.Rate);
    const LV2_URID intType = mWorld.Id(LV2_ATOM__Int), floatType = mWorld.Id(LV2_ATOM__Float);
    // Each option points at a member, not at a copy, so these members must be set before
    // instantiate and stay in place while the plug-in may read them. The zeroed last entry ends
    // the array.
    mOptions = {{LV2_OPTIONS_INSTANCE, 0, mWorld.Id(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), intType, &mMinBlock},
                {LV2_OPTIONS_INSTANCE, 0, mWorld.Id(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType, &mMaxBlock},
                {LV2_OPTIONS_INSTANCE, 0, mWorld.Id(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), intType,
                 &mNominalBlock},
                {LV2_OPTIONS_INSTANCE, 0, mWorld.Id(LV2_PARAMETERS__sampleRate), sizeof(float), floatType, &mSampleRate},
                {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    // boundedBlockLength is a bare promise and has no data; the others point at members that live
    // as long as the instance.
    mFeatureList = {{LV2_URID__map, &mWorld.Map},
                    {LV2_URID__unmap, &mWorld.Unmap},
                    {LV2_OPTIONS__options, mOptions.data()},
                    {LV2_BUF_SIZE__boundedBlockLength, nullptr},
                    {LV2_LOG__log, &mLog},
                    {LV2_WORKER__schedule, &mSchedule}};
    mFeatures.clear();
    // mFeatures holds addresses of mFeatureList's elements, so mFeatureList must not grow or be
    // reassigned without rebuilding it. The null-terminated array is used again when state is
    // saved and restored.
    for (LV2_Feature& f : mFeatureList) mFeatures.push_back(&f);
    mFeatures.push_back(nullptr);
    // Required features this host does not offer: the plug-in cannot run.
    LilvNodes* required = lilv_plugin_get_required_features(mPlugin);
    LILV_FOREACH(nodes, i, required) {
      const char* uri = lilv_node_as_uri(lilv_nodes_get(required, i));
      // These three ask for no data from the host. inPlaceBroken means that inputs and outputs
      // must not share memory, which holds here because each port has a buffer of its own.
      bool offered = std::strcmp(uri, LV2_CORE__hardRTCapable) == 0 || std::strcmp(uri, LV2_CORE__isLive) == 0 ||
                     std::strcmp(uri, LV2_CORE__inPlaceBroken) == 0;
      for (const LV2_Feature& f : mFeatureList) offered = offered || std::strcmp(uri, f.URI) == 0;
      if (!offered) error = std::string("the plug-in requires the feature ") + uri + ", which this host does not offer";
    }
    lilv_nodes_free(required);
    // The text of error doubles as the result of the loop, so callers must pass it in empty. When
    // several features are refused, the last one found is named.
    if (!error.empty()) return false;
    NoteCall("instantiate");
    mInstance = lilv_plugin_instantiate(mPlugin, settings.Rate, mFeatures.data());
    if (!mInstance) {
      error = "instantiate gave no instance";
      return false;
    }
    // Both pointers are null when the plug-in lacks the extension. The worker functions and the
    // state functions test for that before use.
    mWorker = static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(mInstance, LV2_WORKER__interface));
    mState = static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(mInstance, LV2_STATE__interface));
    // These three are sized here, before connecting, and must keep their size afterwards: the
    // plug-in holds the addresses of their contents, and a reallocation would leave it writing to
    // freed memory.
    mValues.assign(mPorts.size(), 0.0f);
    mBuffers.assign(mPorts.size(), std::vector<float>());
    mAtoms.assign(mPorts.size(), std::vector<uint64_t>());
    for (size_t i = 0; i < mPorts.size(); ++i) {
      const Port& p = mPorts[i];
      if (p.Type == Port::Control) mValues[i] = p.Default;
      if (p.Type == Port::Audio || p.Type == Port::CV) mBuffers[i].assign(LV2BufferFrames, 0.0f);
      // Stored as 64-bit words because atoms must start on an 8-byte boundary; 65536 bytes make
      // 8192 words.
      if (p.Type == Port::Atom) mAtoms[i].assign(LV2AtomBytes / 8, 0);
    }
    // Room is set aside now so that these two lists need not grow during a block: Process records
    // at most two outputs and Respond stops at 256 answers.
    mAudioOuts.reserve(2);
    mResponses.reserve(256);
    for (const char* uri : {LV2_ATOM__Sequence, LV2_ATOM__Chunk, LV2_TIME__Position, LV2_TIME__frame, LV2_TIME__speed,
                            LV2_TIME__beatsPerMinute, LV2_TIME__beatsPerBar, LV2_TIME__beatUnit, LV2_TIME__bar,
                            LV2_TIME__barBeat})
      mIds.push_back(mWorld.Id(uri));
    for (size_t i = 0; i < mPorts.size(); ++i) {
      // Control ports get their single float, atom ports their word buffer, audio and CV ports
      // their samples. An optional port of another kind gets null, which tells the plug-in it is
      // unconnected.
      void* data = mPorts[i].Type == Port::Control                             ? static_cast<void*>(&mValues[i])
                   : mPorts[i].Type == Port::Atom                              ? static_cast<void*>(mAtoms[i].data())
                   : mPorts[i].Type == Port::Audio || mPorts[i].Type == Port::CV ? static_cast<void*>(mBuffers[i].data())
                                                                               : nullptr;
      lilv_instance_connect_port(mInstance, uint32_t(i), data);
    }
    NoteCall("activate");
    lilv_instance_activate(mInstance);
    mActive = true;
    return true;
  }

  // The plug-in writes its latency only while running, so before the first block an empty run
  // fills the port; mRan keeps this from being repeated until Restart clears it. A plug-in without
  // a latency port gives 0, as does a negative or non-finite value, and 63.6 rounds to 64.
  int Latency() override {
    for (size_t i = 0; i < mPorts.size(); ++i)
      if (mPorts[i].Latency) {
        if (!mRan && mInstance) {
          // A block of no samples, for the latency port.
          PrepareAtoms(0);
          NoteCall("run");
          lilv_instance_run(mInstance, 0);
          mRan = true;
        }
        const float v = mValues[i];
        return std::isfinite(v) && v > 0 ? int(std::lround(v)) : 0;
      }
    return 0;
  }

  // Runs one block in a fixed order: parameter values, audio inputs, atom buffers, the plug-in,
  // its worker answers, then the outputs. The lock is held throughout, so values and state cannot
  // change in the middle of a block.
  void Process(float* const* inputs, float* const* outputs, int samples, const std::vector<Point>& points,
               const std::vector<Note>&) override {
    HostRecordsWork(true);
    std::lock_guard<std::mutex> lock(mRunLock);
    HostRecordsWork(false);
    const int n = std::clamp(samples, 0, LV2BufferFrames);
    // The values are in place before the run and apply to the whole block. When two points name
    // the same parameter the later one wins, and ids beyond the last parameter are skipped.
    for (const Point& p : points)
      if (p.Id < mParameters.size()) SetPort(size_t(mParameters[p.Id]), p.Value);
    int audioIn = 0;
    std::vector<size_t>& outs = mAudioOuts;
    outs.clear();
    for (size_t i = 0; i < mPorts.size(); ++i) {
      const Port& p = mPorts[i];
      if (p.Type != Port::Audio) continue;
      if (p.Input) {
        float* to = mBuffers[i].data();
        // Input channels are counted over audio inputs alone, whatever ports lie between them. A
        // plug-in with one input hears just inputs[0], and a third input gets silence.
        if (audioIn < 2)
          std::copy_n(inputs[audioIn], n, to);
        else
          std::fill_n(to, n, 0.0f);
        ++audioIn;
      } else if (outs.size() < 2) {
        // Only the indices of the first two outputs are kept. Further outputs still have buffers
        // to write to, but these are not read.
        outs.push_back(i);
      }
    }
    // Needed before each run, since the plug-in overwrites the sizes of its output sequences and
    // the position moves on.
    PrepareAtoms(n);
    NoteCall("run");
    lilv_instance_run(mInstance, uint32_t(n));
    mRan = true;
    // LV2 wants the worker's answers delivered in the audio context after run, so this stays
    // inside the lock and follows the run directly.
    DeliverWork();
    for (size_t c = 0; c < 2; ++c) {
      if (outs.empty())
        std::fill_n(outputs[c], n, 0.0f);
      else
        std::copy_n(mBuffers[outs[std::min(c, outs.size() - 1)]].data(), n, outputs[c]);
    }
    // Moved on after the run, so that the position sent with a block is that of its first sample.
    mPosition += n;
  }

  bool PointsHavePositions() override { return false; }
  int OutgoingEvents() override { return 0; }
  int ParameterCount() override { return int(mParameters.size()); }
  std::string ParameterTitle(int index) override {
    return index >= 0 && size_t(index) < mParameters.size() ? mPorts[size_t(mParameters[size_t(index)])].Name : "";
  }
  // The reverse of SetPort: a port from -60 to 0 standing at -15 gives 45 / 60 = 0.75. An empty or
  // reversed range gives 0, as does a call before Setup has filled mValues.
  double ParameterValue(int index) override {
    if (index < 0 || size_t(index) >= mParameters.size() || mValues.empty()) return 0.0;
    const Port& p = mPorts[size_t(mParameters[size_t(index)])];
    const double span = double(p.Maximum) - double(p.Minimum);
    const double v = double(mValues[size_t(mParameters[size_t(index)])]);
    return span > 0 ? std::clamp((v - p.Minimum) / span, 0.0, 1.0) : 0.0;
  }
  bool ParameterReadOnly(int index) override {
    return index >= 0 && size_t(index) < mParameters.size() && !mPorts[size_t(mParameters[size_t(index)])].Input;
  }
  void SetParameter(int index, double value) override {
    if (index < 0 || size_t(index) >= mParameters.size()) return;
    // Keeps the change from landing in a running block. SetPort takes no lock itself, because
    // Process calls it with this one already held.
    std::lock_guard<std::mutex> lock(mRunLock);
    SetPort(size_t(mParameters[size_t(index)]), value);
  }
  // Port values are the host's buffers, which only the block reads.
  bool SetsParametersFromAnyThread() override { return false; }
  // Turns a normalised value into the port's own range and shows the matching scale point's label,
  // or else the number. On a port from 0 to 4, 0.5 becomes 2 and gives the label of 2, or "2"
  // without one. The match is exact, so values between scale points appear as numbers.
  bool ValueText(int index, double value, std::string& text) override {
    if (index < 0 || size_t(index) >= mParameters.size()) return false;
    const Port& p = mPorts[size_t(mParameters[size_t(index)])];
    const float v = float(p.Minimum + std::clamp(value, 0.0, 1.0) * (double(p.Maximum) - p.Minimum));
    for (const auto& point : p.Points)
      if (point.first == v) {
        text = point.second;
        return true;
      }
    char number[64];
    std::snprintf(number, sizeof(number), "%g", double(v));
    text = number;
    return true;
  }

  bool HasChunk() override { return mState != nullptr; }

  // lilv collects the plug-in's own properties through its state interface and asks PortValue for
  // each control input. The null arguments are folders for files, which this host does not use.
  // The bytes are the text without its terminating zero.
  bool SaveState(std::vector<uint8_t>& state) override {
    if (!mInstance) return false;
    NoteCall("save");
    LilvState* s = lilv_state_new_from_instance(mPlugin, mInstance, &mWorld.Map, nullptr, nullptr, nullptr, nullptr,
                                                &LV2Instance::PortValue, this,
                                                LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, mFeatures.data());
    if (!s) return false;
    char* text = lilv_state_to_string(mWorld.Lilv, &mWorld.Map, &mWorld.Unmap, s, "urn:vandrell-host:state", nullptr);
    lilv_state_free(s);
    if (!text) return false;
    state.assign(text, text + std::strlen(text));
    lilv_free(text);
    return true;
  }

  bool LoadState(const std::vector<uint8_t>& state) override {
    if (!mInstance) return false;
    const std::string text(state.begin(), state.end());
    // Turtle, as SaveState writes; else the bytes of the plug-in's one
    // chunk property (a document another format saved, say).
    const bool turtle = (text.compare(0, 1, "@") == 0 || text.compare(0, 1, "<") == 0) && text.compare(0, 5, "<?xml") != 0;
    // Turtle opens with a directive such as "@prefix" or with a URI in angle brackets. XML also
    // begins with "<", so "<?xml" is told apart and goes to the raw path. Empty input lands there
    // too and is refused.
    if (!turtle) return LoadRawState(state);
    LilvState* s = lilv_state_new_from_string(mWorld.Lilv, &mWorld.Map, text.c_str());
    if (!s) return false;
    {
      // The state restore and the block are one threading class in LV2.
      HostRecordsWork(true);
      // The text is parsed before the lock is taken, so a block waits for the restore alone.
      // SetPortValue is called back under this lock and must not take it again, since the mutex is
      // not recursive.
      std::lock_guard<std::mutex> lock(mRunLock);
      HostRecordsWork(false);
      NoteCall("restore");
      lilv_state_restore(s, mInstance, &LV2Instance::SetPortValue, this, 0, mFeatures.data());
    }
    lilv_state_free(s);
    return true;
  }

  std::string EditorUnavailable() override { return "this host does not show LV2 editors"; }
  bool OpenEditor(int&, int&, std::string& error) override {
    error = EditorUnavailable();
    return false;
  }

  // LV2 requires deactivate before cleanup. The null test makes a second call harmless, which
  // matters because the destructor calls this after any explicit Shutdown.
  void Shutdown() override {
    if (!mInstance) return;
    if (mActive) {
      NoteCall("deactivate");
      lilv_instance_deactivate(mInstance);
    }
    mActive = false;
    NoteCall("cleanup");
    lilv_instance_free(mInstance);
    mInstance = nullptr;
  }
  // Deactivating and activating again makes the plug-in clear its running state, while its
  // connections, port values and mPosition are kept. Clearing mRan lets Latency() ask afresh with
  // an empty run.
  void Restart() override {
    if (!mInstance) return;
    std::lock_guard<std::mutex> lock(mRunLock);
    NoteCall("deactivate");
    lilv_instance_deactivate(mInstance);
    NoteCall("activate");
    lilv_instance_activate(mInstance);
    mRan = false;
  }
  // Applies no new settings; the rate, the block lengths and the instance remain those of the last
  // Setup.
  bool Resetup(std::string& error) override {
    (void)error;
    Restart();
    return true;
  }
  void Idle(double seconds) override { RunMainLoop(seconds); }

private:
  // The plug-in's state properties as it saves them now: key and type.
  static LV2_State_Status Store(LV2_State_Handle handle, uint32_t key, const void*, size_t, uint32_t type,
                                uint32_t) {
    // The handle is LoadRawState's list. The value itself is ignored, since only the key and its
    // type are wanted.
    static_cast<std::vector<std::pair<uint32_t, uint32_t>>*>(handle)->emplace_back(key, type);
    return LV2_STATE_SUCCESS;
  }
  // The single property that Retrieve offers during a raw restore. Bytes borrows the caller's
  // state, which must outlive the restore call.
  struct Raw {
    uint32_t Key, Type;
    const std::vector<uint8_t>* Bytes;
  };
  static const void* Retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                              uint32_t* flags) {
    const Raw& raw = *static_cast<const Raw*>(handle);
    // Null tells the plug-in that there is no value for this key, so it sees the one known
    // property and nothing else.
    if (key != raw.Key) return nullptr;
    *size = raw.Bytes->size();
    *type = raw.Type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return raw.Bytes->data();
  }
  // Raw bytes do not say which property they belong to, so the plug-in is first asked to save and
  // the key is taken from what it stores.
  bool LoadRawState(const std::vector<uint8_t>& state) {
    if (!mState || !mState->save || !mState->restore || state.empty()) return false;
    LV2_Handle handle = lilv_instance_get_handle(mInstance);
    std::vector<std::pair<uint32_t, uint32_t>> properties;
    NoteCall("save");
    mState->save(handle, &LV2Instance::Store, &properties, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, mFeatures.data());
    const uint32_t chunk = mWorld.Id(LV2_ATOM__Chunk);
    // Only a single property of type Chunk leaves no doubt about where the bytes go; with two
    // properties, or one of another type, the load is refused and nothing is restored.
    if (properties.size() != 1 || properties[0].second != chunk) return false;
    Raw raw{properties[0].first, chunk, &state};
    HostRecordsWork(true);
    std::lock_guard<std::mutex> lock(mRunLock);
    HostRecordsWork(false);
    NoteCall("restore");
    return mState->restore(handle, &LV2Instance::Retrieve, &raw, 0, mFeatures.data()) == LV2_STATE_SUCCESS;
  }

  // Writes a normalised value into the float the plug-in is connected to: 0.75 on a port from -60
  // to 0 stores -15. Values outside 0 to 1 are clamped, while non-finite ones and output ports are
  // left alone. Once the instance is running, callers hold mRunLock.
  void SetPort(size_t port, double normalised) {
    const Port& p = mPorts[port];
    if (!p.Input || !std::isfinite(normalised)) return;
    mValues[port] = float(p.Minimum + std::clamp(normalised, 0.0, 1.0) * (double(p.Maximum) - p.Minimum));
  }

  // Input sequences: empty, or a time:Position where the port takes one;
  // output sequences: their room.
  void PrepareAtoms(int samples) {
    const LV2_URID sequence = mIds[0], chunk = mIds[1];
    for (size_t i = 0; i < mPorts.size(); ++i) {
      if (mPorts[i].Type != Port::Atom) continue;
      auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(mAtoms[i].data());
      if (!mPorts[i].Input) {
        // By LV2's convention an output buffer is handed over as a Chunk whose size is the room
        // after the 8-byte header, here 65536 - 8 = 65528. The plug-in replaces both fields with
        // the sequence it writes, so they have to be set again for the next block.
        seq->atom.type = chunk;
        seq->atom.size = LV2AtomBytes - sizeof(LV2_Atom);
        continue;
      }
      seq->atom.type = sequence;
      // A sequence without events still counts the 8 bytes of its body header, unit and pad. Unit
      // 0 means that event times are in frames.
      seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
      seq->body.unit = 0;
      seq->body.pad = 0;
      if (!mPorts[i].Position) continue;
      LV2_Atom_Forge forge;
      lv2_atom_forge_init(&forge, &mWorld.Map);
      // The forge starts again at the beginning of the buffer and writes over the empty sequence
      // set above.
      lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(seq), LV2AtomBytes);
      // Open containers: the forge enlarges both as content is added, and they must be closed in
      // reverse order, the object before the sequence.
      LV2_Atom_Forge_Frame frame, object;
      lv2_atom_forge_sequence_head(&forge, &frame, 0);
      // The single event sits at frame 0, so the position applies from the block's first sample.
      lv2_atom_forge_frame_time(&forge, 0);
      lv2_atom_forge_object(&forge, &object, 0, mIds[2]);
      // 120 beats a minute are 2 a second. At 48000 Hz, sample 240000 is 5 seconds and 10 beats
      // in, which the lines below send as bar 2 (10 / 4 cut down) and beat 2 within it, both
      // counted from 0.
      const double beats = double(mPosition) / mRate * 2.0;
      lv2_atom_forge_key(&forge, mIds[3]);
      lv2_atom_forge_long(&forge, mPosition);
      lv2_atom_forge_key(&forge, mIds[4]);
      lv2_atom_forge_float(&forge, 1.0f);
      lv2_atom_forge_key(&forge, mIds[5]);
      lv2_atom_forge_float(&forge, 120.0f);
      lv2_atom_forge_key(&forge, mIds[6]);
      lv2_atom_forge_float(&forge, 4.0f);
      lv2_atom_forge_key(&forge, mIds[7]);
      lv2_atom_forge_int(&forge, 4);
      lv2_atom_forge_key(&forge, mIds[8]);
      lv2_atom_forge_long(&forge, int64_t(beats / 4.0));
      lv2_atom_forge_key(&forge, mIds[9]);
      lv2_atom_forge_float(&forge, float(std::fmod(beats, 4.0)));
      lv2_atom_forge_pop(&forge, &object);
      lv2_atom_forge_pop(&forge, &frame);
    }
    (void)samples;
  }

  // The work scheduled in the block, done at once; its answers go to the
  // plug-in after the block, then the end of the run.
  static LV2_Worker_Status Schedule(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data) {
    // Called by the plug-in from inside run. The work is finished before this returns, on the same
    // thread, and its answers wait in mResponses. Without a work function the plug-in is told that
    // scheduling failed.
    auto& self = *static_cast<LV2Instance*>(handle);
    if (!self.mWorker || !self.mWorker->work) return LV2_WORKER_ERR_UNKNOWN;
    const UncountedScope uncounted;
    return self.mWorker->work(lilv_instance_get_handle(self.mInstance), &LV2Instance::Respond, handle, size, data);
  }
  static LV2_Worker_Status Respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data) {
    auto& self = *static_cast<LV2Instance*>(handle);
    // The limit matches the room reserved in Setup, so the list itself does not reallocate; the
    // 257th answer waiting at once is refused.
    if (self.mResponses.size() >= 256) return LV2_WORKER_ERR_NO_SPACE;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Copied because the worker's data need only last for this call, while delivery comes after
    // the run.
    self.mResponses.emplace_back(bytes, bytes + size);
    return LV2_WORKER_SUCCESS;
  }
  // Hands over the answers in the order they came and empties the list before end_run. LV2 has
  // end_run called after each run once the answers are delivered, so it follows even when there
  // were none.
  void DeliverWork() {
    if (!mWorker) return;
    LV2_Handle handle = lilv_instance_get_handle(mInstance);
    for (const std::vector<uint8_t>& r : mResponses)
      if (mWorker->work_response) mWorker->work_response(handle, uint32_t(r.size()), r.data());
    mResponses.clear();
    if (mWorker->end_run) mWorker->end_run(handle);
  }

  // lilv calls this for each port while saving. It answers for control inputs with a pointer into
  // mValues, in the port's own range; output ports and unknown symbols get null with size and type
  // 0, and so are left out of the state.
  static const void* PortValue(const char* symbol, void* data, uint32_t* size, uint32_t* type) {
    auto& self = *static_cast<LV2Instance*>(data);
    for (size_t i = 0; i < self.mPorts.size(); ++i)
      if (self.mPorts[i].Type == Port::Control && self.mPorts[i].Input && self.mPorts[i].Symbol == symbol) {
        *size = sizeof(float);
        *type = self.mWorld.Id(LV2_ATOM__Float);
        return &self.mValues[i];
      }
    *size = 0;
    *type = 0;
    return nullptr;
  }
  // The counterpart for restoring. Values are taken as they were saved, in the port's range and
  // not normalised, and anything other than a 4-byte Float is ignored. The caller holds mRunLock.
  static void SetPortValue(const char* symbol, void* data, const void* value, uint32_t size, uint32_t type) {
    auto& self = *static_cast<LV2Instance*>(data);
    if (size != sizeof(float) || type != self.mWorld.Id(LV2_ATOM__Float)) return;
    for (size_t i = 0; i < self.mPorts.size(); ++i)
      if (self.mPorts[i].Type == Port::Control && self.mPorts[i].Input && self.mPorts[i].Symbol == symbol)
        std::memcpy(&self.mValues[i], value, sizeof(float));
  }

  World& mWorld;
  const LilvPlugin* mPlugin;
  // Indexed by LV2 port number; mValues, mBuffers and mAtoms use the same index and have the same
  // length after Setup.
  std::vector<Port> mPorts;
  std::vector<int> mParameters;
  LilvInstance* mInstance = nullptr;
  const LV2_Worker_Interface* mWorker = nullptr;
  const LV2_State_Interface* mState = nullptr;
  Settings mSettings;
  double mRate = 48000.0;
  // Samples processed so far, from which PrepareAtoms derives the musical position.
  int64_t mPosition = 0;
  bool mActive = false;
  // True once the plug-in has run since Setup or the last Restart, which means its latency port
  // holds a real value.
  bool mRan = false;
  int32_t mMinBlock = 1, mMaxBlock = 512, mNominalBlock = 512;
  float mSampleRate = 48000.0f;
  std::vector<LV2_Options_Option> mOptions;
  LV2_Log_Log mLog{nullptr, &LogPrintf, &LogVPrintf};
  // Carries this object's address as the handle that Schedule casts back, so the instance must not
  // move.
  LV2_Worker_Schedule mSchedule{this, &LV2Instance::Schedule};
  std::vector<LV2_Feature> mFeatureList;
  std::vector<const LV2_Feature*> mFeatures;
  std::vector<float> mValues;
  std::vector<std::vector<float>> mBuffers;
  std::vector<std::vector<uint64_t>> mAtoms;
  // The URIDs a block uses, in PrepareAtoms' order.
  std::vector<LV2_URID> mIds;
  std::vector<size_t> mAudioOuts;
  std::vector<std::vector<uint8_t>> mResponses;
  std::mutex mRunLock;
};

// Finds the plug-ins and makes instances of the first. Load has to succeed before Create, which
// takes mPlugins[0] without a test.
class LV2Format final : public Format {
public:
  bool Load(const std::string& path, std::string& error) override {
    struct stat info {};
    LilvWorld* lilv = mWorld.Lilv;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      // Loading a single bundle does not bring in the LV2 specifications or the class tree, so
      // they are read first; lilv_world_load_all in the other branch includes them.
      lilv_world_load_specifications(lilv);
      lilv_world_load_plugin_classes(lilv);
      std::string folder = path;
      // A bundle's URI ends in a slash. Without it the comparison below would fail: "/x/a.lv2" has
      // to become "/x/a.lv2/".
      if (folder.back() != '/') folder += '/';
      LilvNode* bundle = lilv_new_file_uri(lilv, nullptr, folder.c_str());
      lilv_world_load_bundle(lilv, bundle);
      const LilvPlugins* all = lilv_world_get_all_plugins(lilv);
      LILV_FOREACH(plugins, i, all) {
        const LilvPlugin* p = lilv_plugins_get(all, i);
        // One bundle can describe several plug-ins, and those of other bundles are left out.
        // PrintInfo lists the ones found here.
        if (lilv_node_equals(lilv_plugin_get_bundle_uri(p), bundle)) mPlugins.push_back(p);
      }
      lilv_node_free(bundle);
    } else {
      lilv_world_load_all(lilv);
      LilvNode* uri = lilv_new_uri(lilv, path.c_str());
      // A path that is neither a folder nor a URI known to lilv ends up here, for instance a
      // mistyped folder, and is reported below as holding no plug-in.
      const LilvPlugin* p = uri ? lilv_plugins_get_by_uri(lilv_world_get_all_plugins(lilv), uri) : nullptr;
      lilv_node_free(uri);
      if (p) mPlugins.push_back(p);
    }
    if (mPlugins.empty()) {
      error = "no LV2 plug-in in " + path;
      return false;
    }
    // Checks only the plug-in that will be instantiated; lilv tests that its basic description is
    // complete.
    if (!lilv_plugin_verify(mPlugins[0])) {
      error = std::string("the description of ") + lilv_node_as_uri(lilv_plugin_get_uri(mPlugins[0])) +
              " does not verify (lilv_plugin_verify)";
      return false;
    }
    return true;
  }

  void PrintInfo(std::ostream& out) override {
    for (const LilvPlugin* p : mPlugins) {
      // The name and the node collections below are new objects and are freed here, while the URI
      // and the class label belong to the plug-in. A missing name prints as empty quotes.
      LilvNode* name = lilv_plugin_get_name(p);
      out << "plugin: <" << lilv_node_as_uri(lilv_plugin_get_uri(p)) << "> \"" << (name ? lilv_node_as_string(name) : "")
          << "\", class \"" << lilv_node_as_string(lilv_plugin_class_get_label(lilv_plugin_get_class(p))) << "\", "
          << lilv_plugin_get_num_ports(p) << " ports";
      lilv_node_free(name);
      LilvNodes* required = lilv_plugin_get_required_features(p);
      out << ", required features " << lilv_nodes_size(required);
      lilv_nodes_free(required);
      LilvUIs* uis = lilv_plugin_get_uis(p);
      out << ", editors " << lilv_uis_size(uis);
      lilv_uis_free(uis);
      out << (lilv_plugin_has_latency(p) ? ", reports its latency" : "") << "\n";
    }
  }

  // The instance keeps a reference to mWorld and a pointer to the description in it, so this
  // format must outlive the instances it creates.
  std::unique_ptr<Instance> Create(std::string&) override {
    return std::make_unique<LV2Instance>(mWorld, mPlugins[0]);
  }

private:
  World mWorld;
  std::vector<const LilvPlugin*> mPlugins;
};

}  // namespace

std::unique_ptr<Format> MakeLV2Format() { return std::make_unique<LV2Format>(); }

}  // namespace vhost
