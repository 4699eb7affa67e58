// The product's LV2 editor (ui:X11UI) opened as an LV2 host opens it: the
// bundle read through lilv, the plug-in instantiated and run from it, the
// UI's module asked for lv2ui_descriptor, the UI made with ui:parent (a
// window of the host's own X connection), ui:resize, ui:idleInterface,
// instance-access and urid:map, and idled with the host's X events. Input
// goes through the server (XTest). Needs a display (the Xvfb pass of
// scripts/test); without one only the "no editor" cases run.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ZLV2TestUridMap.h"
#include "support/ZScopedEnvironment.h"
#include "support/ZStandardErrorCapture.h"
#include "support/ZX11TestHost.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

namespace ZLV2UITests {
namespace {

constexpr uint32_t Block = 256;
constexpr double Rate = 48000.0;

// A home of the process's own before the module loads (its presets and
// settings go there), with the editor on the software road; the display at
// scale 1 whatever an earlier run left.
void PrepareHome() {
  static const bool prepared = [] {
    static char home[] = "/tmp/zlv2ui_homeXXXXXX";
    if (mkdtemp(home)) {
      setenv("HOME", home, 1);
      std::atexit([] { std::filesystem::remove_all(home); });
      const std::filesystem::path gpu = std::filesystem::path(home) / ".local" / "share" / "Pellwick" / "GPU.xml";
      std::filesystem::create_directories(gpu.parent_path());
      std::ofstream(gpu) << "<GPU Enable=\"0\"/>";
    }
    unsetenv("XDG_DATA_HOME");
    if (Display* display = XOpenDisplay(nullptr)) {
      ZSetTestDisplayDpi(display, 96);
      XCloseDisplay(display);
    }
    return true;
  }();
  (void)prepared;
}

using Map = ZLV2TestUridMap;

// What the bundle says, through lilv: the stereo plug-in, its X11 UI and
// the module that holds it.
class LV2Bundle {
public:
  LV2Bundle() : World(lilv_world_new()) {
    LilvNode* uri = lilv_new_file_uri(World, nullptr, VANDRELL_LV2_BUNDLE "/");
    lilv_world_load_bundle(World, uri);
    lilv_node_free(uri);
    LilvNode* x11 = lilv_new_uri(World, LV2_UI__X11UI);
    const LilvPlugins* plugins = lilv_world_get_all_plugins(World);
    LILV_FOREACH (plugins, i, plugins) {
      const LilvPlugin* plugin = lilv_plugins_get(plugins, i);
      if (lilv_plugin_get_num_ports(plugin) < 4 || !lilv_plugin_get_port_by_symbol(plugin, Symbol("input_r"))) continue;
      Plugin = plugin;
      UIs = lilv_plugin_get_uis(plugin);
      LILV_FOREACH (uis, u, UIs) {
        const LilvUI* ui = lilv_uis_get(UIs, u);
        if (!lilv_ui_is_a(ui, x11)) continue;
        UI = ui;
        char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        if (path) UIBinary = path;
        lilv_free(path);
      }
    }
    lilv_node_free(x11);
  }
  ~LV2Bundle() {
    for (LilvNode* node : Symbols) lilv_node_free(node);
    if (UIs) lilv_uis_free(UIs);
    lilv_world_free(World);
  }
  LV2Bundle(const LV2Bundle&) = delete;
  LV2Bundle& operator=(const LV2Bundle&) = delete;

  // The index of the port of symbol, or -1.
  int Port(const char* symbol) {
    const LilvPort* port = Plugin ? lilv_plugin_get_port_by_symbol(Plugin, Symbol(symbol)) : nullptr;
    return port ? int(lilv_port_get_index(Plugin, port)) : -1;
  }
  std::string PluginURI() const { return lilv_node_as_uri(lilv_plugin_get_uri(Plugin)); }
  std::string UIURI() const { return lilv_node_as_uri(lilv_ui_get_uri(UI)); }

  LilvWorld* World;
  const LilvPlugin* Plugin = nullptr;
  LilvUIs* UIs = nullptr;
  const LilvUI* UI = nullptr;
  std::string UIBinary;

private:
  const LilvNode* Symbol(const char* symbol) {
    Symbols.push_back(lilv_new_string(World, symbol));
    return Symbols.back();
  }
  std::vector<LilvNode*> Symbols;
};

// The plug-in as the host runs it: every port connected, controls at their
// defaults, an empty control sequence, silence in.
class Processor {
public:
  Processor(LV2Bundle& bundle, Map& map) : Plugin(bundle.Plugin) {
    const uint32_t ports = lilv_plugin_get_num_ports(Plugin);
    Controls.assign(ports, 0.0f);
    std::vector<float> defaults(ports, 0.0f);
    lilv_plugin_get_port_ranges_float(Plugin, nullptr, nullptr, defaults.data());
    for (uint32_t i = 0; i < ports; ++i)
      if (!std::isnan(defaults[i])) Controls[i] = defaults[i];
    MapFeature = {LV2_URID__map, &map.Feature};
    Features[0] = &MapFeature;
    Instance = lilv_plugin_instantiate(Plugin, Rate, Features);
    if (!Instance) return;
    Sequence.atom.size = sizeof(LV2_Atom_Sequence_Body);
    Sequence.atom.type = map.Feature.map(map.Feature.handle, LV2_ATOM__Sequence);
    LilvNode* audio = lilv_new_uri(bundle.World, LV2_CORE__AudioPort);
    LilvNode* atom = lilv_new_uri(bundle.World, LV2_ATOM__AtomPort);
    for (uint32_t i = 0; i < ports; ++i) {
      const LilvPort* port = lilv_plugin_get_port_by_index(Plugin, i);
      if (lilv_port_is_a(Plugin, port, audio)) {
        Audio.emplace_back(Block, 0.0f);
        lilv_instance_connect_port(Instance, i, Audio.back().data());
      } else if (lilv_port_is_a(Plugin, port, atom)) {
        lilv_instance_connect_port(Instance, i, &Sequence);
      } else {
        lilv_instance_connect_port(Instance, i, &Controls[i]);
      }
    }
    lilv_node_free(audio);
    lilv_node_free(atom);
    lilv_instance_activate(Instance);
    Run();
  }
  ~Processor() {
    if (!Instance) return;
    lilv_instance_deactivate(Instance);
    lilv_instance_free(Instance);
  }
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;

  void Run() {
    for (std::vector<float>& buffer : Audio) std::fill(buffer.begin(), buffer.end(), 0.0f);
    lilv_instance_run(Instance, Block);
  }

  const LilvPlugin* Plugin;
  LilvInstance* Instance = nullptr;
  // Sized once: the ports point into them.
  std::vector<float> Controls;
  std::vector<std::vector<float>> Audio;
  LV2_Atom_Sequence Sequence{};
  LV2_Feature MapFeature{};
  const LV2_Feature* Features[2] = {};
};

// The host's X errors (on its own connection), counted.
int HostErrors = 0;
int CountError(Display*, XErrorEvent*) {
  ++HostErrors;
  return 0;
}

// One call of the UI's write function.
struct Write {
  uint32_t Port;
  uint32_t Size;
  uint32_t Format;
  float Value;
};

// A picture of a window: its pixels, row by row.
struct Picture {
  int Width = 0, Height = 0;
  std::vector<unsigned long> Pixels;
  bool operator==(const Picture& other) const = default;
};

// The host: its X connection and top-level window, the plug-in, the UI's
// module and what the UI told it.
class Host {
public:
  Host() {
    PrepareHome();
    Display = XOpenDisplay(nullptr);
    if (!Display) return;
    HostErrors = 0;
    PreviousHandler = XSetErrorHandler(&CountError);
    Parent = ZCreateTestHostWindow(Display);
  }
  ~Host() {
    Close();
    if (Module) dlclose(Module);
    if (!Display) return;
    XDestroyWindow(Display, Parent);
    XSync(Display, False);
    XSetErrorHandler(PreviousHandler);
    XCloseDisplay(Display);
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The UI's descriptor from its module, as the bundle names them.
  const LV2UI_Descriptor* Descriptor() {
    if (!Module) Module = dlopen(Bundle.UIBinary.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry = Module ? reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(Module, "lv2ui_descriptor")) : nullptr;
    for (uint32_t i = 0; entry && entry(i); ++i)
      if (Bundle.UIURI() == entry(i)->URI) return entry(i);
    return nullptr;
  }

  // Instantiates the UI with parent (the host's window unless told
  // otherwise); true when it made one.
  bool Open(bool withParent = true, void* parent = nullptr) {
    const LV2UI_Descriptor* descriptor = Descriptor();
    if (!descriptor || !Plugin.Instance) return false;
    ParentFeature = {LV2_UI__parent, parent ? parent : reinterpret_cast<void*>(uintptr_t(Parent))};
    InstanceFeature = {LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(Plugin.Instance)};
    MapFeature = {LV2_URID__map, &Urids.Feature};
    ResizeFeature = {LV2_UI__resize, &Resize};
    IdleFeature = {LV2_UI__idleInterface, nullptr};
    TouchFeature = {LV2_UI__touch, &Touch};
    int n = 0;
    if (withParent) Features[n++] = &ParentFeature;
    for (const LV2_Feature* feature : {&InstanceFeature, &MapFeature, &ResizeFeature, &IdleFeature, &TouchFeature})
      Features[n++] = feature;
    Features[n] = nullptr;
    Widget = nullptr;
    Handle = descriptor->instantiate(descriptor, Bundle.PluginURI().c_str(), VANDRELL_LV2_BUNDLE "/", &Host::Written,
                                     this, &Widget, Features);
    if (!Handle) return false;
    UI = descriptor;
    Idle = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
    return true;
  }
  void Close() {
    if (!Handle) return;
    UI->cleanup(Handle);
    Handle = nullptr;
    if (Display) XSync(Display, False);
  }

  // The host's loop: its X events, a block, the UI's idle, a short sleep.
  void Pump(int rounds) {
    for (int i = 0; i < rounds; ++i) {
      XSync(Display, False);
      while (XPending(Display) > 0) {
        XEvent event;
        XNextEvent(Display, &event);
      }
      Plugin.Run();
      if (Idle && Handle) Idle->idle(Handle);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // A control the host changes (its automation, its own controls): the
  // port's value, the next block, then the UI told.
  void SetControl(int port, float value) {
    Plugin.Controls[size_t(port)] = value;
    Plugin.Run();
    UI->port_event(Handle, uint32_t(port), sizeof(float), 0, &value);
  }

  Window EditorWindow() const { return Window(reinterpret_cast<uintptr_t>(Widget)); }
  std::vector<Window> Children() {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    if (XQueryTree(Display, Parent, &root, &parent, &children, &count)) result.assign(children, children + count);
    if (children) XFree(children);
    return result;
  }
  Picture Take() {
    Picture picture;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(Display, EditorWindow(), &attributes)) return picture;
    XImage* image = XGetImage(Display, EditorWindow(), 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                              AllPlanes, ZPixmap);
    if (!image) return picture;
    picture.Width = attributes.width;
    picture.Height = attributes.height;
    for (int y = 0; y < picture.Height; ++y)
      for (int x = 0; x < picture.Width; ++x) picture.Pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return picture;
  }
  // Pumps until the picture holds more than a few colours (the window
  // starts in one), at most about five seconds.
  Picture WaitPainted() {
    Picture picture;
    for (int i = 0; i < 100; ++i) {
      Pump(5);
      picture = Take();
      if (Colours(picture) > 8) break;
    }
    return picture;
  }
  static size_t Colours(const Picture& picture) {
    std::vector<unsigned long> seen;
    for (unsigned long pixel : picture.Pixels)
      if (std::find(seen.begin(), seen.end(), pixel) == seen.end() && seen.size() <= 64) seen.push_back(pixel);
    return seen.size();
  }

  // Input through the server, at a point of the editor window.
  void Move(int x, int y) {
    int rootX = 0, rootY = 0;
    ::Window child = 0;
    XTranslateCoordinates(Display, EditorWindow(), DefaultRootWindow(Display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(Display, -1, rootX, rootY, 0);
    Pump(6);
  }
  void Button(unsigned button, bool down) {
    XTestFakeButtonEvent(Display, button, down ? True : False, 0);
    Pump(6);
  }
  void Key(KeySym key, bool down) {
    XTestFakeKeyEvent(Display, XKeysymToKeycode(Display, key), down ? True : False, 0);
    Pump(6);
  }

  std::vector<Write> WritesTo(int port) const {
    std::vector<Write> found;
    for (const Write& write : Writes)
      if (int(write.Port) == port) found.push_back(write);
    return found;
  }

  LV2Bundle Bundle;
  Map Urids;
  Processor Plugin{Bundle, Urids};
  ::Display* Display = nullptr;
  ::Window Parent = 0;
  XErrorHandler PreviousHandler = nullptr;
  void* Module = nullptr;
  const LV2UI_Descriptor* UI = nullptr;
  LV2UI_Handle Handle = nullptr;
  LV2UI_Widget Widget = nullptr;
  const LV2UI_Idle_Interface* Idle = nullptr;
  std::vector<std::pair<int, int>> Sizes;
  std::vector<Write> Writes;
  std::vector<std::pair<uint32_t, bool>> Gestures;

private:
  // The UI's write function: recorded, and a control's value goes into its
  // port for the next block, as hosts do.
  static void Written(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    Host& host = *static_cast<Host*>(controller);
    float value = 0.0f;
    if (size == sizeof(float) && format == 0) std::memcpy(&value, buffer, sizeof(float));
    host.Writes.push_back({port, size, format, value});
    if (format == 0 && size == sizeof(float) && port < host.Plugin.Controls.size()) host.Plugin.Controls[port] = value;
  }
  // ui:resize: the host's window follows.
  static int Resized(LV2UI_Feature_Handle handle, int width, int height) {
    Host& host = *static_cast<Host*>(handle);
    host.Sizes.emplace_back(width, height);
    if (width > 0 && height > 0) XResizeWindow(host.Display, host.Parent, unsigned(width), unsigned(height));
    return 0;
  }
  static void Touched(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
    static_cast<Host*>(handle)->Gestures.emplace_back(port, grabbed);
  }

  LV2UI_Resize Resize{this, &Host::Resized};
  LV2UI_Touch Touch{this, &Host::Touched};
  LV2_Feature ParentFeature{}, InstanceFeature{}, MapFeature{}, ResizeFeature{}, IdleFeature{}, TouchFeature{};
  const LV2_Feature* Features[8] = {};
};

std::string Text(const std::vector<Write>& writes) {
  std::string text;
  for (const Write& w : writes) text += std::to_string(w.Port) + "=" + std::to_string(w.Value) + " ";
  return text;
}

class LV2Editor : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    Host = std::make_unique<ZLV2UITests::Host>();
    ASSERT_NE(Host->Display, nullptr);
    ASSERT_NE(Host->Plugin.Instance, nullptr) << "the bundle's plug-in did not instantiate";
    ASSERT_NE(Host->Descriptor(), nullptr) << "no descriptor of " << Host->Bundle.UIURI() << " in "
                                           << Host->Bundle.UIBinary;
    Mix = Host->Bundle.Port("mix");
    ASSERT_GE(Mix, 0);
    ASSERT_TRUE(Host->Open());
  }
  void TearDown() override { Host.reset(); }

  std::unique_ptr<ZLV2UITests::Host> Host;
  int Mix = -1;
};

TEST_F(LV2Editor, IsAMappedChildOfTheParentAtTheSizeItAskedFor) {
  ASSERT_NE(Host->Widget, nullptr);
  EXPECT_NE(Host->Idle, nullptr);
  Host->Pump(5);
  const std::vector<Window> children = Host->Children();
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0], Host->EditorWindow());
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(Host->Display, Host->EditorWindow(), &attributes));
  EXPECT_EQ(attributes.map_state, IsViewable);
  ASSERT_FALSE(Host->Sizes.empty());
  EXPECT_GT(Host->Sizes.back().first, 4);
  EXPECT_GT(Host->Sizes.back().second, 4);
  EXPECT_EQ(std::make_pair(attributes.width, attributes.height), Host->Sizes.back());
  EXPECT_EQ(HostErrors, 0);
}

// A control the host moves shows in the editor, and the editor sends
// nothing back for it; back at the first value, the first picture.
TEST_F(LV2Editor, APortEventRedrawsTheEditorWithoutAnEcho) {
  const Picture first = Host->WaitPainted();
  ASSERT_GT(ZLV2UITests::Host::Colours(first), 8u) << "the editor drew nothing";
  Host->Pump(10);
  Host->Writes.clear();
  Host->SetControl(Mix, 30.0f);
  Host->Pump(20);
  const Picture moved = Host->Take();
  EXPECT_NE(moved, first) << "the Mix value the host set is not drawn";
  EXPECT_TRUE(Host->WritesTo(Mix).empty()) << "the editor sent the host's own value back: " << Text(Host->Writes);
  EXPECT_TRUE(Host->Gestures.empty()) << "the editor opened a gesture for the host's own value";
  Host->SetControl(Mix, 100.0f);
  Host->Pump(20);
  EXPECT_EQ(Host->Take(), first);
  EXPECT_TRUE(Host->WritesTo(Mix).empty());
  EXPECT_EQ(HostErrors, 0);
}

// The bounding box of the pixels two pictures of one size differ in:
// left, top, right, bottom (inclusive); right < left when none.
std::array<int, 4> Difference(const Picture& a, const Picture& b) {
  std::array<int, 4> box{a.Width, a.Height, -1, -1};
  for (int y = 0; y < a.Height; ++y)
    for (int x = 0; x < a.Width; ++x) {
      const size_t i = size_t(y) * size_t(a.Width) + size_t(x);
      if (a.Pixels[i] == b.Pixels[i]) continue;
      box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
    }
  return box;
}

// The user's edit in the editor reaches the host's port: where the Mix
// control is drawn (what a host change of it redraws), ctrl and a right
// click set its default, written as the port's value inside a gesture; the
// host's port bringing it back draws no further write.
TEST_F(LV2Editor, AnEditInTheEditorReachesTheMixPort) {
  const Picture atDefault = Host->WaitPainted();
  Host->SetControl(Mix, 30.0f);
  Host->Pump(20);
  const Picture moved = Host->Take();
  ASSERT_EQ(moved.Width, atDefault.Width);
  ASSERT_EQ(moved.Height, atDefault.Height);
  const std::array<int, 4> box = Difference(atDefault, moved);
  ASSERT_GE(box[2], box[0]) << "the Mix value the host set is not drawn";
  Host->Writes.clear();
  Host->Gestures.clear();
  Host->Move((box[0] + box[2]) / 2, (box[1] + box[3]) / 2);
  Host->Key(XK_Control_L, true);
  Host->Button(3, true);
  Host->Button(3, false);
  Host->Key(XK_Control_L, false);
  Host->Move(2, 2);
  Host->Pump(10);
  const std::vector<Write> writes = Host->WritesTo(Mix);
  ASSERT_EQ(writes.size(), 1u) << Text(Host->Writes);
  EXPECT_EQ(writes[0].Size, sizeof(float));
  EXPECT_EQ(writes[0].Format, 0u);
  EXPECT_EQ(writes[0].Value, 100.0f);
  EXPECT_EQ(Host->Writes.size(), 1u) << "other ports written: " << Text(Host->Writes);
  ASSERT_FALSE(Host->Gestures.empty());
  EXPECT_EQ(Host->Gestures.front(), std::make_pair(uint32_t(Mix), true));
  // The host's port holds the value now (the write function put it
  // there): the next blocks change nothing and send nothing.
  Host->Pump(20);
  EXPECT_EQ(Host->WritesTo(Mix).size(), 1u) << Text(Host->Writes);
  EXPECT_EQ(Host->Take(), atDefault);
  EXPECT_EQ(HostErrors, 0);
}

// Cleanup takes the editor's window away, with no X error on either
// connection.
TEST_F(LV2Editor, CleanupLeavesNoWindowAndNoXError) {
  ZStandardErrorCapture errors;
  Host->WaitPainted();
  const Window editor = Host->EditorWindow();
  Host->Close();
  Host->Pump(3);
  EXPECT_TRUE(Host->Children().empty());
  EXPECT_EQ(HostErrors, 0);
  // The window is gone from the server: asking for it is an error.
  XWindowAttributes attributes{};
  XGetWindowAttributes(Host->Display, editor, &attributes);
  XSync(Host->Display, False);
  EXPECT_EQ(HostErrors, 1) << "the editor's window is still on the server";
  const std::string said = errors.Text();
  EXPECT_EQ(said.find("X error"), std::string::npos) << said;
}

// Where no editor can show, instantiate makes none and returns null: no
// display (none named, or one nobody serves), no parent window, or a parent
// that is no window.
TEST(LV2EditorWithoutDisplay, InstantiateReturnsNull) {
  const char* display = std::getenv("DISPLAY");
  const std::string kept = display ? display : "";
  struct Case {
    const char* Name;
    const char* Display;  // null: unset
    bool Parent;
    uintptr_t Window;  // 0: the host's own
  };
  const Case cases[] = {
      {"no display", nullptr, true, 0x3a00007},
      {"an unreachable display", ":4093", true, 0x3a00007},
      {"no ui:parent", display ? kept.c_str() : nullptr, false, 0},
      {"a parent that is no window", display ? kept.c_str() : nullptr, true, 0x1fffff07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ZScopedEnvironment environment;
    if (c.Display) environment.Set("DISPLAY", c.Display);
    else environment.Unset("DISPLAY");
    Host host;
    ASSERT_NE(host.Plugin.Instance, nullptr);
    ASSERT_NE(host.Descriptor(), nullptr);
    EXPECT_FALSE(host.Open(c.Parent, reinterpret_cast<void*>(c.Window)));
    EXPECT_EQ(host.Handle, nullptr);
    if (host.Display) {
      EXPECT_TRUE(host.Children().empty());
    }
  }
}

}  // namespace
}  // namespace ZLV2UITests
