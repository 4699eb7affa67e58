// The product editor's command buttons driven by injected clicks, with the
// modifiers held as a user holds them: the A/B slots, the copy button's
// three variants with the settings dialogs scripted, undo and redo, the
// web button, and the bypass switch and oversampling reaching each host;
// the saved states the hosts' editor pictures load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "appkit/Pasteboard.h"
#include "core/ZModule.h"
#include "data/ZFile.h"
#include "gui/dialogs/ZFileDialog.h"
#include "gui/dialogs/ZFileSelector.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/controls/ZButton.h"
#include "gui/ZControlContent.h"
#include "aax/aaxhost.h"
#include "audiotoolbox/AudioToolbox.h"
#include "hosts/au/ZAUEntry.h"
#include "hosts/au/ZAudioPluginAUAdapter.h"
#include "hosts/aax/ZAudioPluginAAXAdapter.h"
#include "hosts/vst2/ZAudioPluginVSTAdapter.h"
#include "hosts/vst2/ZVST2Entry.h"
#include "hosts/vst3/ZAudioPluginVST3Adapter.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZCustomPluginData.h"
#include "plugin/ZParameterBool.h"
#include "product/ZAudioPluginModule.h"
#include "product/ZProductEditorTest.h"
#include "support/ZScopedEnvironment.h"
#include "support/ZSnapshotTest.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"
#include "support/ZChooseFile.h"
#include "support/ZTempFolder.h"
#include "vst2/vst2host.h"
#include "vst3/vst3host.h"

namespace ZCustomEditorProductCommandsTests {
namespace {

using namespace ZProductEditorTest;
using E = ZSystemEventParams;

std::vector<std::vector<std::string>>& Launches() {
  static std::vector<std::vector<std::string>> launches;
  return launches;
}
int RecordLaunch(const std::vector<std::string>& arguments, const std::string&, bool) {
  Launches().push_back(arguments);
  return 0;
}

// A host interface recording the bypass and latency reports.
class ReportingFacade : public TestFacade {
public:
  void SendBypassAutomation(bool bypass) override { Bypasses.push_back(bypass); }
  std::vector<bool> Bypasses;
};

class ProductEditorCommands : public ProductEditorFixture {
protected:
  ZTempFolder Folder;
  // Each file dialog run: its save flag; Choose answers it (nothing:
  // cancelled).
  std::vector<bool> Dialogs;
  std::function<void(ZFileDialog&)> Choose;
  std::vector<std::string> Errors;

  void SetUp() override {
    ProductEditorFixture::SetUp();
    ZPasteboardStandIn::Reset();
    Launches().clear();
    ZFile::SetLauncherForTesting(&RecordLaunch);
    System.DialogTurn = [this](ZControl& w) {
      auto* message = dynamic_cast<ZMessageDialogWindow*>(&w);
      if (!message) return false;
      Errors.push_back(Narrow(message->Message->Content.GetText()));
      message->Buttons[0]->Click(ZVector2DT<int>(1, 1));
      return true;
    };
    System.ModalTurn = [this](ZControl& w) {
      auto* dialog = dynamic_cast<ZFileDialog*>(&w);
      if (!dialog) return;
      Dialogs.push_back((dialog->DialogFlags & ZFileDialog::SaveMode) != 0);
      if (Choose) Choose(*dialog);
      if (dialog->ModalValue == ZModalNone) dialog->EndModal(ZModalCancel);
    };
    Open(1.0);
  }
  void TearDown() override {
    if (Plugin) Plugin->SetPluginInterface(nullptr);
    ProductEditorFixture::TearDown();
    System.DialogTurn = nullptr;
    System.ModalTurn = nullptr;
    ZFile::SetLauncherForTesting(nullptr);
    ZPasteboardStandIn::Reset();
  }

  // The next dialogs choose name in the temporary folder.
  void ChooseFile(const std::string& name) { Choose = ZChooseFileIn(Folder, name); }
  ZAudioPlugin::ZCustomPluginData& Data() { return *Plugin->GetCustomPluginData(); }
  std::vector<double> Values() {
    std::vector<double> out;
    for (ZAudioPlugin::ZMultiParameter* multi : Plugin->GetMultiParameters()) out.push_back(multi->GetEditedValue());
    return out;
  }
};

TEST_F(ProductEditorCommands, EitherSlotButtonTogglesTheSlotAndItsValues) {
  ASSERT_EQ(Data().SelectorA.Storage.Get(), 1);
  Multi(7).SetValueAndEdited(0.25);
  Click(SlotA);  // slot A active: the click makes B active
  EXPECT_EQ(Data().SelectorA.Storage.Get(), 0);
  EXPECT_EQ(Data().SelectorB.Storage.Get(), 1);
  Multi(7).SetValueAndEdited(0.75);
  Click(SlotB);
  EXPECT_EQ(Data().SelectorA.Storage.Get(), 1);
  EXPECT_DOUBLE_EQ(Multi(7).GetEditedValue(), 0.25);
  Click(SlotA);
  EXPECT_DOUBLE_EQ(Multi(7).GetEditedValue(), 0.75);
  EXPECT_TRUE(Dialogs.empty());
}

TEST_F(ProductEditorCommands, TheCopyButtonsModifiersChooseItsVariant) {
  // Plain: the active slot is copied into the other.
  Multi(7).SetValueAndEdited(0.125);
  Click(CopyButton);
  Multi(7).SetValueAndEdited(0.5);
  Click(SlotB);
  EXPECT_DOUBLE_EQ(Multi(7).GetEditedValue(), 0.125);
  EXPECT_TRUE(Dialogs.empty());
  Click(SlotA);

  // Command saves a file, Command with Option too (Command first), Option
  // alone opens one; cancelled, nothing changes.
  const std::vector<double> before = Values();
  Click(CopyButton, E::ModifierCommand);
  Click(CopyButton, E::ModifierCommand | E::ModifierOption);
  Click(CopyButton, E::ModifierOption);
  EXPECT_EQ(Dialogs, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(Values(), before);
  EXPECT_TRUE(Errors.empty());

  // A saved file restores the values by an Option click.
  ChooseFile("mine.settings");
  Multi(7).SetValueAndEdited(0.375);
  Click(CopyButton, E::ModifierCommand);
  const std::vector<double> saved = Values();
  ASSERT_TRUE(std::filesystem::exists(Folder / "mine.settings"));
  Multi(7).SetValueAndEdited(0.875);
  Multi(1).SetValueAndEdited(0.0);
  Click(CopyButton, E::ModifierOption);
  EXPECT_EQ(Values(), saved);

  // A damaged file: the message in the error window, every value kept.
  ZTempFolder::Put(Folder / "mine.settings", "$not base 64!\r\n");
  Multi(7).SetValueAndEdited(0.625);
  const std::vector<double> kept = Values();
  Click(CopyButton, E::ModifierOption);
  EXPECT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Values(), kept);
}

TEST_F(ProductEditorCommands, UndoAndRedoButtonsStepThroughAPaste) {
  Plugin->SetUndoEnabled(true);
  ChooseFile("undo.settings");
  Multi(7).SetValueAndEdited(0.25);
  Click(CopyButton, E::ModifierCommand);
  Multi(7).SetValueAndEdited(0.75);
  const int steps = Plugin->GetUndoList().Items.GetCount();
  Click(CopyButton, E::ModifierOption);
  EXPECT_DOUBLE_EQ(Multi(7).GetEditedValue(), 0.25);
  EXPECT_EQ(Plugin->GetUndoList().Items.GetCount(), steps + 1);
  Click(UndoButton);
  EXPECT_DOUBLE_EQ(Multi(7).GetEditedValue(), 0.75);
  Click(RedoButton);
  EXPECT_DOUBLE_EQ(Multi(7).GetEditedValue(), 0.25);
}

TEST_F(ProductEditorCommands, PresetButtonsStepThroughTheProductsFolder) {
  ZScopedEnvironment environment;
  const std::string presets = UsePresetFolderIn(Folder.Path, environment);
  for (const char* file : {"/A.preset", "/B.preset"}) std::ofstream(presets + file) << "<preset/>";
  Click(PresetNext);
  EXPECT_EQ(Narrow(Plugin->GetCustomPresetName(ZStringT<60>())), "A");
  Click(PresetNext);
  EXPECT_EQ(Narrow(Plugin->GetCustomPresetName(ZStringT<60>())), "B");
  Click(PresetPrev);
  EXPECT_EQ(Narrow(Plugin->GetCustomPresetName(ZStringT<60>())), "A");
  ZFile::SystemPath::ResetForTesting();
}

TEST_F(ProductEditorCommands, TheWebButtonOpensTheProductsPage) {
  Click(WWWButton);
  ASSERT_EQ(Launches().size(), 1u);
  EXPECT_EQ(Launches()[0].back(), "https://pellwick.example/vandrell");
}

TEST_F(ProductEditorCommands, BypassAndOversamplingReachTheHost) {
  ZParameterBool* bypass = Plugin->GetBypassParameter();
  ASSERT_NE(bypass, nullptr);
  // Outside a host the flag changes and nothing is reported.
  Click(BypassSwitch);
  EXPECT_EQ(*bypass->GetValueReference(), 1);
  Click(BypassSwitch);
  EXPECT_EQ(*bypass->GetValueReference(), 0);

  ReportingFacade host;
  Plugin->SetPluginInterface(&host);
  Click(BypassSwitch);
  Click(BypassSwitch, E::ModifierShift);
  EXPECT_EQ(host.Bypasses, (std::vector<bool>{true, false}));

  // Each oversampling choice sets its factor and reports the latency again,
  // off too.
  ZOnNotifyParams notify(Editor);
  for (int n : {2, 1, 0}) {
    host.Reports.clear();
    Data().Oversampling.Storage.Set(n);
    Editor->OnOversamplingChange(notify);
    EXPECT_EQ(Plugin->GetOversamplingParameter()->GetIndex(), ZAudioPlugin::ZOversamplingFactor::IndexOf(1 << n)) << n;
    EXPECT_EQ(host.Reports.size(), 1u) << n;
  }
  Plugin->SetPluginInterface(nullptr);
}

// The VST 3 adapter over the product, set up and processing as a host
// runs it, with the editor opened on its plug-in.
class ProductEditorInVST3 : public ProductEditorFixture {
protected:
  Steinberg::Vst::HostApplication Application{"Test Host"};
  Steinberg::Vst::RecordingHandler Handler;
  ZAudioPluginVST3Adapter* Adapter = nullptr;

  void SetUp() override {
    ProductEditorFixture::SetUp();
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    auto* plugin = new ZCustomPlugin(params);
    Adapter = new ZAudioPluginVST3Adapter(*plugin);
    Adapter->initialize(&Application);
    Adapter->setComponentHandler(&Handler);
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 256, 48000.0};
    Adapter->setupProcessing(setup);
    Adapter->setActive(true);
    OpenOn(*plugin);
  }
  void TearDown() override {
    Close();
    Adapter->setActive(false);
    Adapter->terminate();
    Adapter->release();
    ProductEditorFixture::TearDown();
  }
  std::vector<Steinberg::Vst::RecordingHandler::Call> Calls(Steinberg::Vst::RecordingHandler::Call::Kind kind) {
    std::vector<Steinberg::Vst::RecordingHandler::Call> out;
    for (const auto& c : Handler.Calls())
      if (c.Type == kind) out.push_back(c);
    return out;
  }
};

TEST_F(ProductEditorInVST3, TheBypassSwitchEditsTheHostsBypassParameter) {
  Handler.ClearCalls();
  Click(BypassSwitch);
  Click(BypassSwitch);
  const auto edits = Calls(Steinberg::Vst::RecordingHandler::Call::Perform);
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[0].Id, Steinberg::Vst::ParamID(ZAudioPluginVST3Adapter::BypassID));
  EXPECT_EQ(edits[0].Value, 1.0);
  EXPECT_EQ(edits[1].Value, 0.0);
}

TEST_F(ProductEditorInVST3, AnOversamplingChoiceRestartsTheHostForTheLatency) {
  ZOnNotifyParams notify(Editor);
  for (int n : {2, 0}) {
    Handler.ClearCalls();
    Plugin->GetCustomPluginData()->Oversampling.Storage.Set(n);
    Editor->OnOversamplingChange(notify);
    const auto restarts = Calls(Steinberg::Vst::RecordingHandler::Call::Restart);
    ASSERT_EQ(restarts.size(), 1u) << n;
    EXPECT_EQ(restarts[0].Flags & Steinberg::Vst::kLatencyChanged, Steinberg::Vst::kLatencyChanged) << n;
  }
}

// The AAX adapter over the product with a recording controller and
// automation delegate, the editor opened on its plug-in.
class ProductEditorInAAX : public ProductEditorFixture {
protected:
  AAXHost::Controller Host;
  AAXHost::AutomationDelegate Delegate;
  ZAudioPluginAAXAdapter* Adapter = nullptr;

  void SetUp() override {
    ProductEditorFixture::SetUp();
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    auto* plugin = new ZCustomPlugin(params);
    Adapter = new ZAudioPluginAAXAdapter(*plugin);
    Adapter->Initialize(&Host, &Delegate);
    OpenOn(*plugin);
  }
  void TearDown() override {
    Close();
    Adapter->Uninitialize();
    delete Adapter;
    ProductEditorFixture::TearDown();
  }
};

TEST_F(ProductEditorInAAX, BypassAndOversamplingReachTheHost) {
  // The switch asks the host to set its bypass parameter.
  Delegate.Requests.clear();
  Click(BypassSwitch);
  Click(BypassSwitch);
  std::vector<double> values;
  for (const AAXHost::AutomationDelegate::Request& r : Delegate.Requests)
    if (r.Kind == 'v' && r.ID == "MasterBypassID") values.push_back(r.Value);
  EXPECT_EQ(values, (std::vector<double>{1.0, 0.0}));

  ZOnNotifyParams notify(Editor);
  const size_t reports = Host.Latencies.size();
  Plugin->GetCustomPluginData()->Oversampling.Storage.Set(1);
  Editor->OnOversamplingChange(notify);
  EXPECT_EQ(Host.Latencies.size(), reports + 1);
}

// The VST 2 adapter over the product, resumed at 48 kHz, the editor opened
// on its plug-in.
class ProductEditorInVST2 : public ProductEditorFixture {
protected:
  Vst2::RecordingHost Host;
  Vst2::ZAudioPluginVSTAdapter* Adapter = nullptr;

  void SetUp() override {
    ProductEditorFixture::SetUp();
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    auto* plugin = new ZCustomPlugin(params);
    {
      Vst2::RecordingHost::CreationScope scope(Host);
      Adapter = new Vst2::ZAudioPluginVSTAdapter(&Vst2::RecordingHost::Callback, *plugin, ZVST2UniqueID);
    }
    Host.Attach(Adapter->getAeffect());
    Host.Dispatch(Vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Host.Dispatch(Vst2::effSetBlockSize, 0, 256);
    Host.Dispatch(Vst2::effMainsChanged, 0, 1);
    OpenOn(*plugin);
  }
  void TearDown() override {
    Close();
    Host.Close();
    ProductEditorFixture::TearDown();
  }
};

TEST_F(ProductEditorInVST2, TheBypassSwitchReachesNoHostAndOversamplingTheInitialDelay) {
  // VST 2 has no soft bypass: the host is told it cannot, and the switch
  // only sets the product's flag.
  char bypassQuery[] = "bypass";
  EXPECT_EQ(Host.Dispatch(Vst2::effCanDo, 0, 0, bypassQuery), -1);
  Host.ClearRecords();
  Click(BypassSwitch);
  EXPECT_EQ(*Plugin->GetBypassParameter()->GetValueReference(), 1);
  Click(BypassSwitch);
  EXPECT_EQ(*Plugin->GetBypassParameter()->GetValueReference(), 0);
  // Nor does the switch's press open a gesture on a parameter the host
  // never listed.
  for (Vst2::VstInt32 opcode : {Vst2::audioMasterAutomate, Vst2::audioMasterBeginEdit, Vst2::audioMasterEndEdit})
    EXPECT_EQ(Host.CountOf(opcode), 0u) << opcode;

  // Each oversampling choice sets the initial delay and tells the host.
  ZOnNotifyParams notify(Editor);
  std::vector<int> delays;
  for (int n : {2, 0}) {
    Host.ClearRecords();
    Plugin->GetCustomPluginData()->Oversampling.Storage.Set(n);
    Editor->OnOversamplingChange(notify);
    EXPECT_EQ(Host.CountOf(Vst2::audioMasterIOChanged), 1u) << n;
    EXPECT_EQ(Adapter->getAeffect()->initialDelay, Plugin->GetLatencyToReportToDAW()) << n;
    delays.push_back(Adapter->getAeffect()->initialDelay);
  }
  EXPECT_GT(delays[0], delays[1]);
}

// The saved states the host pictures load (tests/product/states, read by
// vandrell-host editor --state): each is what the product's own store
// saves through the host after the editor was put in that state, and the
// committed frame of each host on the OpenGL road is the software frame of
// the product loading it, within the OpenGL drawer's rounding.
TEST_F(ProductEditorInVST2, SavedEditorStatesAreTheStoresAndDrawAsTheHostsFrames) {
  const std::string states = std::string(VANDRELL_TESTS_DIR) + "/product/states/";
  const std::string snapshots = std::string(VANDRELL_TESTS_DIR) + "/product/snapshots/";
  auto chunk = [&] {
    void* data = nullptr;
    const auto size = Host.Dispatch(Vst2::effGetChunk, 0, 0, &data);
    return std::string(static_cast<const char*>(data), size_t(size));
  };
  auto load = [&](std::string bytes) {
    ASSERT_EQ(Host.Dispatch(Vst2::effSetChunk, 0, Vst2::VstIntPtr(bytes.size()), bytes.data()), 1);
    UpdateAll();
  };
  struct State {
    const char* Name;
    std::function<void()> Enter;
  };
  const State cases[] = {
      {"slot-b", [&] { Click(SlotB); }},
      {"bypass", [&] { Click(BypassSwitch); }},
      {"delay", [&] { Click(DelaySwitch); }},
      {"units",
       [&] {
         Inject(E::MouseMove, At(OutUnits));
         Inject(E::MouseWheel, At(OutUnits), 0, 3 * E::WheelStep);
         Inject(E::MouseMove, Away);
       }},
  };
  const std::string initial = chunk();
  Paint();
  const ZBitmap plain = Paint();
  for (const State& c : cases) {
    load(initial);
    c.Enter();
    const std::string saved = chunk();
    const std::string path = states + "editor-" + c.Name + ".state";
    if (ZUpdatingSnapshots()) {
      std::filesystem::create_directories(states);
      std::ofstream(path, std::ios::binary) << saved;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path << " is missing; VANDRELL_UPDATE_SNAPSHOTS=1 writes it";
    const std::string committed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, committed) << c.Name;

    // What a host shows after loading it.
    load(initial);
    load(committed);
    const ZBitmap frame = Paint();
    int changed = 0;
    for (int y = 0; y < frame.GetHeight(); ++y)
      for (int x = 0; x < frame.GetWidth(); ++x) {
        const ZColor p = frame.At(x, y), q = plain.At(x, y);
        changed += p.R != q.R || p.G != q.G || p.B != q.B ? 1 : 0;
      }
    EXPECT_GT(changed, 0) << c.Name << " shows nothing";
    ZBitmap host;
    const std::string picture = snapshots + "editor_host_" + c.Name + ".png";
    if (ZUpdatingSnapshots() && !std::filesystem::exists(picture)) continue;
    ASSERT_TRUE(std::filesystem::exists(picture)) << picture;
    host.LoadPNG(ZStringT<60>(picture.c_str()));
    host.MakeNonpalletized();
    ASSERT_EQ(host.Size, frame.Size) << c.Name;
    int worst = 0;
    for (int y = 0; y < host.GetHeight(); ++y)
      for (int x = 0; x < host.GetWidth(); ++x) {
        const ZColor a = host.At(x, y), b = frame.At(x, y);
        worst = std::max({worst, std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B)});
      }
    EXPECT_LE(worst, 8) << c.Name;
  }
}

// The product made by the Audio Unit's component, set up and initialised
// as a host does, the editor opened on its plug-in.
class ProductEditorInAU : public ProductEditorFixture {
protected:
  AudioUnit Unit = nullptr;
  ZAudioPluginAUAdapter* Adapter = nullptr;
  std::vector<AudioUnitPropertyID> Changes;

  static void Listen(void* self, AudioUnit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement) {
    static_cast<ProductEditorInAU*>(self)->Changes.push_back(id);
  }

  void SetUp() override {
    ProductEditorFixture::SetUp();
    static const AudioComponentDescription desc{kAudioUnitType_MusicEffect, ZAUSubtype, ZAUManufacturerCode, 0, 0};
    static AudioComponent component = AudioComponentRegister(&desc, nullptr, 0x10000, ZAudioPluginAUAdapterFactory);
    ZInstallProduct();
    ASSERT_EQ(AudioComponentInstanceNew(component, &Unit), noErr);
    UInt32 size = sizeof Adapter;
    ASSERT_EQ(AudioUnitGetProperty(Unit, ZAudioPluginAUAdapter::AdapterProperty, kAudioUnitScope_Global, 0, &Adapter,
                                   &size),
              noErr);
    const AudioStreamBasicDescription format = ZCanonicalFormat(48000.0, 2);
    AudioUnitSetProperty(Unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &format, sizeof format);
    AudioUnitSetProperty(Unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format, sizeof format);
    ASSERT_EQ(AudioUnitInitialize(Unit), noErr);
    for (AudioUnitPropertyID id : {kAudioUnitProperty_Latency, kAudioUnitProperty_BypassEffect})
      AudioUnitAddPropertyListener(Unit, id, &Listen, this);
    OpenOn(dynamic_cast<ZCustomPlugin&>(*Adapter->GetPlugin()));
  }
  void TearDown() override {
    if (Editor) Close();
    if (Unit) {
      AudioComponentInstanceDispose(Unit);
      // The unit keeps its module for the process's life; the process
      // unloading the bundle ends that here, so later tests start afresh.
      if (ZModule* module = ZGetModuleByID(ZStringT<60>("Vandrell"))) ZModuleDecRef(*module);
    }
    ZSetModuleFactory(nullptr);
    ZSetPluginFactory(nullptr);
    ProductEditorFixture::TearDown();
  }
  UInt32 Bypass() {
    UInt32 on = 7, size = sizeof on;
    AudioUnitGetProperty(Unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &on, &size);
    return on;
  }
};

TEST_F(ProductEditorInAU, TheBypassPropertyFollowsTheSwitchAndOversamplingTheLatency) {
  // The unit sends no bypass notification; the host reads the property.
  Changes.clear();
  Click(BypassSwitch);
  EXPECT_EQ(Bypass(), 1u);
  Click(BypassSwitch);
  EXPECT_EQ(Bypass(), 0u);
  EXPECT_TRUE(Changes.empty());

  // Each oversampling choice tells the latency listeners, and the property
  // gives the new latency in seconds.
  ZOnNotifyParams notify(Editor);
  for (int n : {2, 0}) {
    Changes.clear();
    Plugin->GetCustomPluginData()->Oversampling.Storage.Set(n);
    Editor->OnOversamplingChange(notify);
    EXPECT_EQ(Changes, (std::vector<AudioUnitPropertyID>{kAudioUnitProperty_Latency})) << n;
    Float64 seconds = -1;
    UInt32 size = sizeof seconds;
    ASSERT_EQ(AudioUnitGetProperty(Unit, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &seconds, &size),
              noErr);
    EXPECT_DOUBLE_EQ(seconds, Plugin->GetLatencyToReportToDAW() / 48000.0) << n;
  }
}

}  // namespace
}  // namespace ZCustomEditorProductCommandsTests
