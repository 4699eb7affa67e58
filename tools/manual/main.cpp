// vandrell-manual: writes the manual page of the product's editor, in
// process, on the off-screen window system.
//
//   vandrell-manual FOLDER
//
// The product's editor is opened in a window of its own at its definition
// size and documented with its context menu and every window its controls
// open through the documentation hooks; FOLDER gets "index.html" and the pictures in
// "images" (both made when missing; an existing page is replaced only by a
// complete one, older pictures of the same names are numbered on). The page
// holds the editor's section with its picture, one heading per control, then
// one section per control type met. Prints the page's size, the pictures and
// headings it shows, the control types and the milliseconds the run took; a
// failure prints its message and gives status 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <memory>
#include <string>

#include "core/ZException.h"
#include "core/ZModule.h"
#include "data/ZFile.h"
#include "editor/ZPluginWindow.h"
#include "graphics/cocoa/ZWindowSystemCocoa.h"
#include "gui/stml/ZDocumentation.h"
#include "gui/stml/ZDocumentationPage.h"
#include "gui/style/ZWindowsModule.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZMultiParameter.h"
#include "product/ZAudioPluginModule.h"
#include "product/ZCustomPlugin.h"

namespace {

std::string Utf8(const ZStringT<60>& text) {
  const ZBuffer utf8 = text.GetUTF8(0);
  return std::string(reinterpret_cast<const char*>(utf8.GetData()), size_t(utf8.GetSize()));
}

ZStringT<60> Text(const std::string& utf8) {
  ZBuffer bytes;
  bytes.Attach(const_cast<char*>(utf8.data()), (long long)utf8.size());
  ZStringT<60> text;
  text.SetUTF8(bytes);
  return text;
}

// The editor's own paragraph, above its controls.
const char EditorHelp[] =
    "<name>Vandrell</name> is the whole editor: the preset selector with its A/B slots, undo and redo at the top, "
    "the bypass switch at the left, the mix and the XY pad of the modulation in the middle, and the delay below. "
    "A right click anywhere opens the context menu.";

// The bypass switch is no macro control: its paragraph is the page's.
const char BypassHelp[] =
    "<name>Bypass</name> switches the whole effect off and on again: while it is off the input passes through "
    "unchanged. The switch crossfades between the two over 50 ms.";

// The delay's switch and its mode, macro controls: the delay on while the
// page is made, so that the editor shows its Time, Mode and Feedback row, as
// it does only then, in Mode FREE, where Time shows its milliseconds (the
// editor pictures Sync, which takes Time's place in Mode SYNC, as that mode
// shows it).
constexpr int DelayMode = 5, DelayEnable = 7;

// The facade as a host adapter uses it; nothing goes back to a host.
class ManualHost : public ZAudioPluginInterface {
public:
  void StartAutomation(int) override {}
  void PerformAutomation(int, double) override {}
  void FinishAutomation(int) override {}
  void GenerateMIDIEvent(int, char*) override {}
};

int Document(const std::string& folder) {
  namespace fs = std::filesystem;
  const std::string images = folder + "/images";
  ZInstallProduct();
  ZWindowSystemCocoa::Register();
  ZDLLEXPORTENTER(ZStringT<60>("Vandrell"));
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  auto host = std::make_unique<ManualHost>();
  // The facade owns the plug-in from here on.
  ZCustomPlugin* plugin = &static_cast<ZCustomPlugin&>(ZAudioPlugin::CreatePlugin(params));
  host->SetPlugin(*plugin, ZStringT<60>("VST3"));
  host->SetSampleRate(44100.0);
  host->SetChannels(2, 2);
  host->Setup(false);
  host->InterfaceInitialized();
  if (DelayEnable < plugin->GetMultiParameters().GetCount()) {
    plugin->GetMultiParameters()[DelayMode]->SetValueAndEdited(0.0);
    plugin->GetMultiParameters()[DelayEnable]->SetValueAndEdited(1.0);
  }
  if (!plugin->CreatePluginWindow()) throw ZException(ZStringT<60>(), ZStringT<60>("The editor could not be made."));
  ZAudioPlugin::ZPluginWindow& editor = *plugin->GetEditorWindow();
  // A window of its own as a host's view shows it: no caption bar.
  editor.CreateSystemWindow(ZStringT<60>("Vandrell"), 1, ZVector2DT<int>(), editor.Size, nullptr, 0);
  editor.Show();
  // The page opens with the whole editor at the size it opened at; the
  // generator would lay it out at its smallest (half that), where the
  // controls' pictures shrink to a few pixels.
  editor.AdaptSizeToMinSize = false;
  editor.DocumentationSection = true;
  editor.SetHelpMessage(Text(EditorHelp));
  for (int i = 0; i < editor.Children.GetCount(); ++i)
    if (editor.Children[i]->ID.Compare(ZStringT<60>("bypass")) == 0) editor.Children[i]->SetHelpMessage(Text(BypassHelp));

  ZDocumentationContext context;
  // The page's pictures at the editor's own size, every control under the
  // same kind of heading.
  context.FullSizePictures = true;
  context.OneHeadingLayout = true;
  ZControl* windows[] = {&editor};
  const auto start = std::chrono::steady_clock::now();
  ZDocumentationPage::Write(Text(folder), ZStringT<60>("Vandrell"), windows, 1, context);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  editor.DestroySystemWindow();
  host.reset();

  // What the page shows, not what older runs left in the folder.
  std::ifstream written(folder + "/index.html");
  const std::string page((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  std::set<std::string> pictures;
  int headings = 0;
  for (size_t at = page.find("src=\"images/"); at != std::string::npos; at = page.find("src=\"images/", at + 1)) {
    const size_t from = at + 12, to = page.find('"', from);
    if (to != std::string::npos) pictures.insert(page.substr(from, to - from));
  }
  for (const char* tag : {"<h2>", "<h3>", "<h4>", "<h5>", "<h6>"})
    for (size_t at = page.find(tag); at != std::string::npos; at = page.find(tag, at + 1)) ++headings;
  std::printf("page: %lld bytes, %zu pictures, %d headings, %d control types; documented in %.0f ms\n",
              (long long)page.size(), pictures.size(), headings, context.ControlTypeNames.GetCount(), ms);
  return 0;
}

const char* const Usage =
    "usage: vandrell-manual FOLDER\n"
    "  Documents the product's editor, opened off-screen at its definition size, into a manual page:\n"
    "  FOLDER/index.html with its pictures in FOLDER/images (both made when missing; an existing page is\n"
    "  replaced only by a complete one). Prints the page's size, the picture and control-type counts and\n"
    "  the time the run took.\n"
    "  --help       this text\n";

}  // namespace

int main(int argc, char** argv) {
  const char* folder = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "vandrell-manual: unknown option %s (see vandrell-manual --help)\n", a.c_str());
      return 2;
    }
    if (folder) {
      std::fprintf(stderr, "vandrell-manual: one FOLDER only (see vandrell-manual --help)\n");
      return 2;
    }
    folder = argv[i];
  }
  if (!folder) {
    std::fprintf(stderr, "vandrell-manual: no FOLDER given (see vandrell-manual --help)\n");
    return 2;
  }
  try {
    return Document(folder);
  } catch (const ZException& e) {
    std::fprintf(stderr, "vandrell-manual: %s: %s\n", folder, Utf8(e.GetMessage()).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vandrell-manual: %s: %s\n", folder, e.what());
  }
  return 1;
}
