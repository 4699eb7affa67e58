// The bundle's description, written by the module itself at build time:
// manifest.ttl, Vandrell.ttl (both plug-ins, their ports from the port
// table of a live instance, the editor) and presets.ttl (the factory
// presets the preset window lists, each with its state and port values).
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/ZBuildConstants.h"
#include "core/ZException.h"
#include "data/ZFile.h"
#include "hosts/lv2/ZAudioPluginLV2Adapter.h"
#include "hosts/lv2/ZLV2Entry.h"
#include "hosts/lv2/ZLV2Presets.h"
#include "plugin/ZAudioPlugin.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

namespace {
// A URID map of the writer's own (the instances it makes need one).
struct ZLV2Map {
  std::map<std::string, LV2_URID> Ids;
  std::vector<std::string> Names;
  // The handle is this object's own address, so the object must stay where it was made: a copy
  // would still hand out the old address.
  LV2_URID_Map Map{this, &ZLV2Map::Id};
  static LV2_URID Id(LV2_URID_Map_Handle handle, const char* uri) {
    // Equal text must keep getting the same number, so a known URI is looked up before a new
    // number is given.
    ZLV2Map& self = *static_cast<ZLV2Map*>(handle);
    auto found = self.Ids.find(uri);
    if (found != self.Ids.end()) return found->second;
    self.Names.push_back(uri);
    // The name is added first, so the new size is the number: the first URI gets 1, the second 2.
    // 0 is not given out, as LV2 keeps it for a failed mapping.
    return self.Ids[uri] = LV2_URID(self.Names.size());
  }
};

// Prefixes hold only within one Turtle file, so each of the three files written below starts with
// this block.
const char* ZLV2Prefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

// Ports are unnamed nodes in one object list. A comma leads to the next port; the last one gets a
// semicolon, which ends the list but leaves the plug-in's statement open. The body brings its own
// final newline.
void ZLV2Port(std::ostream& out, bool last, const std::string& body) {
  out << "\t\t[\n" << body << "\t\t]" << (last ? " ;\n" : " , \n");
}

// One plug-in's description.
void ZLV2WritePlugin(std::ostream& out, int channels, const std::vector<ZLV2Control>& controls,
                     const std::string& name, const std::string& binary) {
  (void)binary;
  // The indexes come from the shared layout. Stereo has audio at 0 to 3, control 4, latency 5,
  // enabled 6 and macros from 7; mono has audio at 0 and 1, then 2, 3, 4 and macros from 5.
  ZLV2Layout layout;
  layout.Channels = channels;
  // This opens one long statement that ends with the full stop after the closing comment. Both
  // variants name the stereo URI's project node, so that node needs writing just once.
  out << "<" << ZLV2PluginURI(channels) << ">\n"
      << "\ta lv2:Plugin, lv2:ModulatorPlugin ;\n"
      << "\tdoap:name " << ZLV2Quote(channels == 1 ? name + " Mono" : name) << " ;\n"
      << "\tlv2:project <" << ZLV2PluginURI(2) << "#project> ;\n"
      << "\tlv2:minorVersion 0 ;\n\tlv2:microVersion 0 ;\n"
      << "\tlv2:optionalFeature lv2:hardRTCapable, urid:map, opts:options ;\n"
      << "\topts:supportedOption bufsz:maxBlockLength, bufsz:nominalBlockLength ;\n"
      << "\tlv2:extensionData state:interface ;\n"
      << "\tui:ui <" << ZLV2UIURI() << "> ;\n"
      << "\tlv2:port\n";
  const char* sides[2][2] = {{"input", "Input"}, {"output", "Output"}};
  const char* channelNames[2][2] = {{"_l", " L"}, {"_r", " R"}};
  // All inputs go before all outputs, as in the layout. Mono symbols are plain (input, output),
  // stereo ones carry a side (input_l, output_r). ZLV2MakeControls reserves these symbols, so one
  // added here must be added there too.
  for (int side = 0; side < 2; ++side)
    for (int c = 0; c < channels; ++c) {
      std::ostringstream p;
      const std::string symbol = std::string(sides[side][0]) + (channels == 2 ? channelNames[c][0] : "");
      const std::string label = std::string(sides[side][1]) + (channels == 2 ? channelNames[c][1] : "");
      p << "\t\t\ta lv2:" << (side == 0 ? "InputPort" : "OutputPort") << ", lv2:AudioPort ;\n"
        << "\t\t\tlv2:index " << (side == 0 ? layout.AudioIn(c) : layout.AudioOut(c)) << " ;\n"
        << "\t\t\tlv2:symbol " << ZLV2Quote(symbol) << " ;\n\t\t\tlv2:name " << ZLV2Quote(label) << "\n";
      ZLV2Port(out, false, p.str());
    }
  {
    // The port may be left unconnected by the host. Its symbol is reserved as well: a macro named
    // Control becomes control_.
    std::ostringstream p;
    p << "\t\t\ta lv2:InputPort, atom:AtomPort ;\n\t\t\tatom:bufferType atom:Sequence ;\n"
      << "\t\t\tatom:supports time:Position ;\n\t\t\tlv2:designation lv2:control ;\n"
      << "\t\t\tlv2:portProperty lv2:connectionOptional ;\n"
      << "\t\t\tlv2:index " << layout.Control() << " ;\n\t\t\tlv2:symbol \"control\" ;\n"
      << "\t\t\tlv2:name \"Control\" ;\n"
      << "\t\t\trdfs:comment \"The host's transport (time:Position), which the synced delay follows\"\n";
    ZLV2Port(out, false, p.str());
  }
  {
    std::ostringstream p;
    p << "\t\t\ta lv2:OutputPort, lv2:ControlPort ;\n\t\t\tlv2:designation lv2:latency ;\n"
      << "\t\t\tlv2:portProperty lv2:reportsLatency, lv2:integer, pprops:notOnGUI ;\n"
      << "\t\t\tlv2:index " << layout.Latency() << " ;\n\t\t\tlv2:symbol \"latency\" ;\n"
      << "\t\t\tlv2:name \"Latency\" ;\n\t\t\tlv2:minimum 0 ;\n\t\t\tlv2:maximum 16777216 ;\n"
      << "\t\t\tunits:unit units:frame\n";
    ZLV2Port(out, false, p.str());
  }
  {
    std::ostringstream p;
    // The default of 1 means the plug-in is running; the designation lets a host use the port as
    // its bypass switch.
    p << "\t\t\ta lv2:InputPort, lv2:ControlPort ;\n\t\t\tlv2:designation lv2:enabled ;\n"
      << "\t\t\tlv2:portProperty lv2:toggled ;\n"
      << "\t\t\tlv2:index " << layout.Enabled() << " ;\n\t\t\tlv2:symbol \"enabled\" ;\n"
      << "\t\t\tlv2:name \"Enabled\" ;\n\t\t\tlv2:default 1 ;\n\t\t\tlv2:minimum 0 ;\n\t\t\tlv2:maximum 1\n";
    // With no macro controls this is the last port, so it has to close the list itself.
    ZLV2Port(out, controls.empty(), p.str());
  }
  // A control's place in the vector is its port number: the third stereo control (i = 2) is port
  // 9. The order must therefore be the one the running instance uses.
  for (size_t i = 0; i < controls.size(); ++i) {
    const ZLV2Control& c = controls[i];
    std::ostringstream p;
    p << "\t\t\ta lv2:InputPort, lv2:ControlPort ;\n"
      << "\t\t\tlv2:index " << layout.FirstMacro() + int(i) << " ;\n"
      << "\t\t\tlv2:symbol " << ZLV2Quote(c.Symbol) << " ;\n\t\t\tlv2:name " << ZLV2Quote(c.Name) << " ;\n";
    if (!c.Comment.empty()) p << "\t\t\trdfs:comment " << ZLV2Quote(c.Comment) << " ;\n";
    switch (c.Type) {
      case ZLV2Control::Toggle: p << "\t\t\tlv2:portProperty lv2:toggled ;\n"; break;
      case ZLV2Control::Trigger: p << "\t\t\tlv2:portProperty lv2:toggled, pprops:trigger ;\n"; break;
      case ZLV2Control::Enumeration: {
        p << "\t\t\tlv2:portProperty lv2:integer, lv2:enumeration ;\n\t\t\tlv2:scalePoint";
        // The value of a scale point is its place in the list, so three labels get 0.0, 1.0 and
        // 2.0. The separator goes before each item but the first. ZLV2MakeControls gives an
        // enumeration at least one label, so the property is not left without an object.
        for (size_t k = 0; k < c.ScalePoints.size(); ++k)
          p << (k ? " ," : "") << " [\n\t\t\t\trdfs:label " << ZLV2Quote(c.ScalePoints[k]) << " ;\n\t\t\t\trdf:value "
            << ZLV2Decimal(double(k)) << "\n\t\t\t]";
        p << " ;\n";
        break;
      }
      case ZLV2Control::Linear:
        // Unit is a full URI, hence the angle brackets instead of the units: prefix.
        if (!c.Unit.empty()) p << "\t\t\tunits:unit <" << c.Unit << "> ;\n";
        break;
    }
    // A macro may fall as its ratio rises, which makes Minimum the larger number. With Minimum 100
    // and Maximum 0 the port is written as 0 to 100, since LV2 wants them in rising order, while
    // ToRatio still uses the stored direction and turns 100 into ratio 0.
    p << "\t\t\tlv2:default " << ZLV2Decimal(c.Default) << " ;\n\t\t\tlv2:minimum "
      << ZLV2Decimal(c.Minimum < c.Maximum ? c.Minimum : c.Maximum) << " ;\n\t\t\tlv2:maximum "
      << ZLV2Decimal(c.Minimum < c.Maximum ? c.Maximum : c.Minimum) << "\n";
    ZLV2Port(out, i + 1 == controls.size(), p.str());
  }
  out << "\trdfs:comment "
      << ZLV2Quote("Audio-rate modulation of a short delay line, with formant shift, a synced spectral delay and "
                   "a limiter")
      << " .\n\n";
}

// The stream is tested after close, because buffered text may reach the disk only then. One test
// thus covers a failed open, write or final flush. An existing file is replaced.
bool ZLV2WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) {
    std::fprintf(stderr, "lv2 bundle: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}
}  // namespace

int ZLV2WriteBundle(const char* folder, const char* binary) {
  if (!folder || !binary) return 1;
  // Failure is assumed until all three files are written, so leaving the block early still reports
  // 1.
  int result = 1;
  ZGuard("ZLV2WriteBundle", [&] {
    // The instance is given pointers to this map and to the feature list. They are declared before
    // the adapter and so are destroyed after it; keep that order.
    ZLV2Map map;
    const LV2_Feature mapFeature{LV2_URID__map, &map.Map};
    const LV2_Feature* features[] = {&mapFeature, nullptr};
    const LV2_Descriptor* descriptor = lv2_descriptor(0);
    // The instance is made and ended through the module's own descriptor, as a host would do it,
    // so cleanup goes through ZLV2Cleanup and not a plain delete. A null handle is not passed to
    // the deleter.
    std::unique_ptr<ZAudioPluginLV2Adapter, void (*)(ZAudioPluginLV2Adapter*)> adapter(
        static_cast<ZAudioPluginLV2Adapter*>(descriptor->instantiate(descriptor, 48000.0, folder, features)),
        [](ZAudioPluginLV2Adapter* a) { lv2_descriptor(0)->cleanup(a); });
    if (!adapter) {
      std::fprintf(stderr, "lv2 bundle: the plug-in could not be made\n");
      return;
    }
    // One stereo instance serves both variants: its controls are written for stereo and mono
    // alike, and only the port indexes before them differ.
    const std::vector<ZLV2Control> controls = adapter->GetControls();
    const std::string name = ZLV2UTF8(adapter->GetPlugin()->GetPluginName());
    const std::vector<ZLV2Preset> presets = ZLV2ReadFactoryPresets(*adapter);

    std::ostringstream manifest;
    manifest << ZLV2Prefixes;
    // The manifest holds just enough for a host to find each plug-in and its binary; seeAlso leads
    // to the full description. The binary is a relative URI, resolved against the bundle's folder.
    for (int channels : {2, 1})
      manifest << "<" << ZLV2PluginURI(channels) << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << binary
               << "> ;\n\trdfs:seeAlso <Vandrell.ttl> .\n\n";
    manifest << "<" << ZLV2UIURI() << ">\n\ta ui:X11UI ;\n\tui:binary <" << binary
             << "> ;\n\trdfs:seeAlso <Vandrell.ttl> .\n\n";
    // A preset applies to one plug-in URI, so each is listed once per variant under its own URI: 5
    // presets give 10 entries.
    for (const ZLV2Preset& p : presets)
      for (int channels : {2, 1})
        manifest << "<" << p.URI(channels) << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << ZLV2PluginURI(channels)
                 << "> ;\n\trdfs:seeAlso <presets.ttl> .\n\n";

    std::ostringstream description;
    description << ZLV2Prefixes;
    // This is the node that lv2:project points to in both plug-in descriptions; the two URIs must
    // stay the same.
    description << "<" << ZLV2PluginURI(2) << "#project>\n\ta doap:Project ;\n\tdoap:name " << ZLV2Quote(name)
                << " ;\n\tdoap:homepage <" << ZCompanyWWW << "> ;\n"
                << "\tdoap:maintainer [\n\t\tfoaf:name " << ZLV2Quote(ZCompany) << " ;\n\t\tfoaf:homepage <"
                << ZCompanyWWW << "> ;\n\t\tfoaf:mbox <mailto:" << ZCompanyEmail << ">\n\t] .\n\n";
    // The state property, as presets hold it.
    description << "<" << ZLV2StateURI() << ">\n\ta rdf:Property ;\n\trdfs:label \"state\" ;\n"
                << "\trdfs:comment \"The plug-in's settings document, as every format saves it\" ;\n"
                << "\trdfs:range xsd:base64Binary .\n\n";
    ZLV2WritePlugin(description, 2, controls, name, binary);
    ZLV2WritePlugin(description, 1, controls, name, binary);
    // Instance access is required because ZLV2UIInstantiate gets its adapter from it and makes no
    // editor without it. The idle interface is required because the editor's updates and outgoing
    // port values are handled in Idle. Resize and touch are optional, and the editor checks for
    // both before using them.
    description << "<" << ZLV2UIURI() << ">\n\ta ui:X11UI ;\n"
                << "\tlv2:requiredFeature ui:idleInterface, <http://lv2plug.in/ns/ext/instance-access> ;\n"
                << "\tlv2:optionalFeature ui:parent, ui:resize, ui:noUserResize, ui:touch ;\n"
                << "\tlv2:extensionData ui:idleInterface .\n";

    std::ostringstream presetText;
    presetText << ZLV2Prefixes;
    for (const ZLV2Preset& p : presets)
      for (int channels : {2, 1}) presetText << p.Turtle(channels, controls);

    const std::string base(folder);
    // Writing stops at the first file that fails, and files already written stay in the folder.
    // The second and third names must match the seeAlso links in the manifest.
    if (ZLV2WriteFile(base + "/manifest.ttl", manifest.str()) &&
        ZLV2WriteFile(base + "/Vandrell.ttl", description.str()) &&
        ZLV2WriteFile(base + "/presets.ttl", presetText.str()))
      result = 0;
  });
  return result;
}
