// The custom editor's commands and settings exchange: settings files and
// the clipboard, the file dialogs scripted, the error window read, the web
// and mail openings recorded instead of started.
#include "editor/ZCustomEditor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/ZBuildConstants.h"
#include "data/ZFile.h"
#include "data/ZFileStream.h"
#include "gui/ZClipboard.h"
#include "gui/controls/ZButton.h"
#include "gui/ZControlContent.h"
#include "gui/dialogs/ZFileDialog.h"
#include "gui/dialogs/ZFileSelector.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/style/ZWindowsModule.h"
#include "appkit/Pasteboard.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZCustomPluginData.h"
#include "plugin/ZMultiParameter.h"
#include "plugin/ZParameterInt.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"
#include "support/ZScopedEnvironment.h"
#include "support/ZChooseFile.h"
#include "support/ZSaveCases.h"
#include "support/ZTempFolder.h"
#include "ZEditorControlTest.h"

namespace ZCustomEditorTests {
namespace {

using AP = ZAudioPlugin;
using Editor = AP::ZCustomEditor;

using ZEditorTest::Launches;
using ZEditorTest::RecordLaunch;

class BypassFacade : public TestFacade {
public:
  void SendBypassAutomation(bool bypass) override { Reports.push_back(bypass); }
  std::vector<bool> Reports;
};

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

class CustomEditorTest : public AudioPluginFixture {
protected:
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  ZFlatTestStyle Style;
  ZTempFolder Folder;
  TestAudioPlugin Plugin;
  std::unique_ptr<Editor> Ed;
  // The messages the error window showed.
  std::vector<std::string> Errors;
  // Each file dialog run: its save flag and caption; Choose answers it
  // (nothing: cancelled).
  std::vector<std::pair<bool, std::string>> Dialogs;
  std::function<void(ZFileDialog&)> Choose;

  void SetUp() override {
    Module.DefaultStyle = &Style;
    ZPasteboardStandIn::Reset();
    Launches().clear();
    ZFile::SetLauncherForTesting(&RecordLaunch);
    Plugin.InitializePluginID(ZStringT<60>("Vandrell"), ZStringT<60>());
    Plugin.InitializePlugin();
    auto data = std::make_unique<AP::ZCustomPluginData>();
    data->Definition.SetAttribute(ZStringAndHashT<24>("publicmulti"), ZVariant(ZStringT<60>("4")));
    Plugin.SetCustomPluginData(std::move(data));
    Plugin.InitializeCustomPlugin();
    Ed = std::make_unique<Editor>(Plugin.GetEditorParentControl(), ZStringT<60>("Editor"), Plugin, false);
    Ed->MakeWindow(nullptr, ZStringT<60>("Editor"), 1, ZVector2DT<int>(), ZVector2DT<int>(594, 646), 0);
    System.DialogTurn = ZEditorTest::ErrorWindowWatcher(Errors);
    System.ModalTurn = [this](ZControl& w) {
      auto* dialog = dynamic_cast<ZFileDialog*>(&w);
      if (!dialog) return;
      Dialogs.emplace_back((dialog->DialogFlags & ZFileDialog::SaveMode) != 0, Narrow(dialog->Caption));
      if (Choose) Choose(*dialog);
      if (dialog->ModalValue == ZModalNone) dialog->EndModal(ZModalCancel);
    };
  }
  void TearDown() override {
    System.DialogTurn = nullptr;
    System.ModalTurn = nullptr;
    Ed->DestroySystemWindow();
    Ed.reset();
    Module.DefaultStyle = nullptr;
    ZFile::SetLauncherForTesting(nullptr);
    ZPasteboardStandIn::Reset();
  }

  AP::ZCustomPluginData& Data() { return *Plugin.GetCustomPluginData(); }
  void SetRoot(const char* name, const char* value) {
    Data().Definition.SetAttribute(ZStringAndHashT<24>(name), ZVariant(ZStringT<60>(value)));
  }
  std::vector<double> Values() {
    std::vector<double> out;
    for (AP::ZMultiParameter* multi : Plugin.GetMultiParameters()) out.push_back(multi->GetEditedValue());
    return out;
  }
  void SetValues(const std::vector<double>& values) {
    for (size_t i = 0; i < values.size(); ++i) Plugin.GetMultiParameters()[int(i)]->SetValueAndEdited(values[i]);
  }
  // The next dialogs choose name in the temporary folder.
  void ChooseFile(const std::string& name) { Choose = ZChooseFileIn(Folder, name); }
  void CopyWithButtons(int buttons) {
    System.Buttons = buttons;
    Ed->CopyAB();
    System.Buttons = 0;
  }
};

const std::vector<double> Saved = {0.25, 0.75, 0.125, 1.0};
const std::vector<double> Other = {0.5, 0.0, 0.875, 0.375};

bool IsBase64(const std::string& text) {
  for (char c : text)
    if (!(isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '=')) return false;
  return !text.empty();
}

TEST_F(CustomEditorTest, ASettingsFileIsOneDollarLineThatRestoresTheValues) {
  SetValues(Saved);
  ChooseFile("preset.settings");
  CopyWithButtons(0x10);
  ASSERT_EQ(Dialogs.size(), 1u);
  EXPECT_EQ(Dialogs[0], std::make_pair(true, std::string("Save settings")));
  const std::string text = ReadFile(Folder / "preset.settings");
  ASSERT_GE(text.size(), 4u);
  EXPECT_EQ(text[0], '$');
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_TRUE(IsBase64(text.substr(1, text.size() - 3))) << text;
  // The document: one attribute per public macro control, numbered from 1.
  ZXmlItem stored;
  ZFileStream file(ZStringT<60>((Folder / "preset.settings").c_str()), ZSet<unsigned char>(1));
  stored.Load(file);
  EXPECT_EQ(Narrow(stored.Name), "settings");
  EXPECT_EQ(stored.GetAttribute(ZStringAndHashT<24>("2"), ZStringT<60>()).GetDouble(), 0.75);
  EXPECT_TRUE(stored.HasSubItem(ZStringT<60>("Presets")));

  SetValues(Other);
  CopyWithButtons(0x20);
  ASSERT_EQ(Dialogs.size(), 2u);
  EXPECT_EQ(Dialogs[1], std::make_pair(false, std::string("Load settings")));
  EXPECT_EQ(Values(), Saved);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(CustomEditorTest, ASettingsFileIsSavedAsEveryFileIs) {
  SetValues(Saved);
  // The dialog's question whether to replace a file is answered yes.
  std::vector<std::string> questions;
  System.DialogTurn = [&, errors = ZEditorTest::ErrorWindowWatcher(Errors)](ZControl& w) {
    auto* message = dynamic_cast<ZMessageDialogWindow*>(&w);
    if (!message || ZSTMLNarrow(ZStringT<60>(message->Caption)) != "Question") return errors(w);
    questions.push_back(ZSTMLNarrow(message->Message->Content.GetText()));
    message->Buttons[0]->Click(ZVector2DT<int>(1, 1));
    return true;
  };
  ExpectSavesKeepTheFile(
      [&](const std::string& path) {
        const size_t slash = path.rfind('/');
        Choose = [&](ZFileDialog& dialog) {
          dialog.FileSelector->SetRootPath(ZStringT<60>(path.substr(0, slash).c_str()), 0);
          dialog.SetSubPath(ZStringT<60>(), 1);
          dialog.SetFileName(ZStringT<60>(path.substr(slash + 1).c_str()), 1);
          dialog.EndModal(ZModalOk);
        };
        Errors.clear();
        CopyWithButtons(0x10);
        return Errors.empty() && ReadFile(path).rfind('$', 0) == 0;
      },
      "out.settings");
  EXPECT_FALSE(questions.empty());
}

TEST_F(CustomEditorTest, CommandAndOptionTogetherSaveAFile) {
  SetValues(Saved);
  ChooseFile("both");
  CopyWithButtons(0x30);
  ASSERT_EQ(Dialogs.size(), 1u);
  EXPECT_TRUE(Dialogs[0].first);
  EXPECT_EQ(ReadFile(Folder / "both.settings")[0], '$');
}

TEST_F(CustomEditorTest, CancellingEitherDialogChangesNothing) {
  SetValues(Saved);
  ZTempFolder::Put(Folder / "kept.settings", "kept");
  for (int buttons : {0x10, 0x20}) {
    Choose = [this](ZFileDialog& dialog) {
      dialog.SetSubPath(ZStringT<60>(Folder.Path.substr(1).c_str()), 1);
      dialog.SetFileName(ZStringT<60>("kept"), 1);
      dialog.EndModal(ZModalCancel);
    };
    CopyWithButtons(buttons);
    EXPECT_EQ(Values(), Saved);
  }
  EXPECT_EQ(Dialogs.size(), 2u);
  EXPECT_EQ(ReadFile(Folder / "kept.settings"), "kept");
  EXPECT_TRUE(Errors.empty());
}

TEST_F(CustomEditorTest, DamagedFilesShowTheMessageAndChangeNothing) {
  struct Case {
    const char* Name;
    const char* Content;  // null: no such file
  } cases[] = {{"junk.settings", "this is no document"},
               {"bad64.settings", "$!!!!\r\n"},
               {"short.settings", "$eJw=\r\n"},
               {"empty.settings", ""},
               {"gone.settings", nullptr}};
  SetValues(Saved);
  for (const Case& c : cases) {
    if (c.Content) ZTempFolder::Put(Folder / c.Name, c.Content);
    ChooseFile(c.Name);
    Errors.clear();
    CopyWithButtons(0x20);
    ASSERT_EQ(Errors.size(), 1u) << c.Name;
    EXPECT_FALSE(Errors[0].empty()) << c.Name;
    EXPECT_EQ(Values(), Saved) << c.Name;
  }
  // A file that cannot be created.
  ChooseFile("nofolder/x");
  Errors.clear();
  CopyWithButtons(0x10);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("could not be created"), std::string::npos) << Errors[0];
}

TEST_F(CustomEditorTest, APlainXmlFileLoadsTheSameWay) {
  SetValues(Saved);
  ZXmlItem item(ZStringT<60>("settings"));
  Plugin.CustomSavePreset(item, ZStringT<60>());
  item.SaveXML(ZStringT<60>((Folder / "plain.settings").c_str()), 0);
  SetValues(Other);
  ChooseFile("plain.settings");
  CopyWithButtons(0x20);
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(Values(), Saved);
}

TEST_F(CustomEditorTest, TheClipboardCarriesTheSameTextBothWays) {
  SetValues(Saved);
  Ed->CopySettingsToClipboard();
  const std::string text = Narrow(ZClipboard::Get());
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text[0], '$');
  EXPECT_TRUE(IsBase64(text.substr(1))) << text;
  SetValues(Other);
  Ed->PasteSettingsFromClipboard();
  EXPECT_EQ(Values(), Saved);

  // The clipboard text in a settings file loads, and a settings file's text
  // on the clipboard pastes.
  ZTempFolder::Put(Folder / "hand.settings", text);
  SetValues(Other);
  ChooseFile("hand.settings");
  CopyWithButtons(0x20);
  EXPECT_EQ(Values(), Saved);
  SetValues(Other);
  ZClipboard::Set(ZStringT<60>((text + "\r\n").c_str()));
  Ed->PasteSettingsFromClipboard();
  EXPECT_EQ(Values(), Saved);
}

TEST_F(CustomEditorTest, DamagedClipboardTextsThrowAndChangeNothing) {
  SetValues(Saved);
  for (const char* text : {"$!!!!", "no document", "$eJw=", "<settings 1=\"0.5\""}) {
    ZClipboard::Set(ZStringT<60>(text));
    bool thrown = false;
    try {
      Ed->PasteSettingsFromClipboard();
    } catch (const ZException& e) {
      thrown = !e.GetMessage().IsEmpty();
    }
    EXPECT_TRUE(thrown) << text;
    EXPECT_EQ(Values(), Saved) << text;
  }
}

TEST_F(CustomEditorTest, AnEmptyClipboardPastesTheDefaults) {
  std::vector<double> defaults = Values();
  SetValues(Saved);
  ZPasteboardStandIn::Reset();
  Ed->PasteSettingsFromClipboard();
  EXPECT_EQ(Values(), defaults);
}

TEST_F(CustomEditorTest, CopyWithoutModifiersCopiesTheActiveSlot) {
  SetValues(Saved);
  CopyWithButtons(0);
  EXPECT_TRUE(Dialogs.empty());
  ZOnClickParams click(Ed.get(), ZVector2DT<int>());
  Ed->OnAB(click);  // to B, which now holds the copy
  EXPECT_EQ(Data().CurrentSlot, 1);
  EXPECT_EQ(Data().SelectorB.Storage.Get(), 1);
  EXPECT_EQ(Values(), Saved);
  SetValues(Other);
  Ed->OnAB(click);  // back to A
  EXPECT_EQ(Data().CurrentSlot, 0);
  EXPECT_EQ(Values(), Saved);
  Ed->OnAB(click);
  EXPECT_EQ(Values(), Other);
}

TEST_F(CustomEditorTest, WebAndMailCommandsOpenTheDefinitionsAddresses) {
  ZOnClickParams click(Ed.get(), ZVector2DT<int>());
  auto last = [] { return Launches().empty() ? std::string() : Launches().back().back(); };
  // Without attributes: no web address is opened; mail goes to the build's.
  Ed->OnWWW(click);
  Ed->OnWWWHelp(click);
  EXPECT_TRUE(Launches().empty());
  Ed->OnEmail(click);
  EXPECT_EQ(last(), std::string("mailto: ") + ZCompanyEmail + "?subject=Vandrell");
  SetRoot("www", "https://pellwick.example/vandrell");
  Ed->OnWWW(click);
  EXPECT_EQ(last(), "https://pellwick.example/vandrell");
  Ed->OnWWWHelp(click);  // falls back to "www"
  EXPECT_EQ(last(), "https://pellwick.example/vandrell");
  SetRoot("wwwhelp", "https://pellwick.example/vandrell/manual");
  Ed->OnWWWHelp(click);
  EXPECT_EQ(last(), "https://pellwick.example/vandrell/manual");
  SetRoot("email", "help@pellwick.example");
  Ed->OnEmail(click);
  EXPECT_EQ(last(), "mailto: help@pellwick.example?subject=Vandrell");
}

TEST_F(CustomEditorTest, MildRandomStaysWithinATenth) {
  SetValues(Saved);
  Plugin.GetMultiParameters()[2]->Randomizable = false;
  ZOnClickParams click(Ed.get(), ZVector2DT<int>());
  for (int run = 0; run < 20; ++run) {
    const std::vector<double> before = Values();
    System.Buttons = 0x10;
    Ed->OnRandom(click);
    System.Buttons = 0;
    const std::vector<double> after = Values();
    for (size_t i = 0; i < after.size(); ++i) EXPECT_LE(std::abs(after[i] - before[i]), 0.1 + 1e-9) << i;
    EXPECT_EQ(after[2], before[2]);
  }
}

TEST_F(CustomEditorTest, PanicUndoOversamplingAndBypassReachThePlugin) {
  ZOnClickParams click(Ed.get(), ZVector2DT<int>());
  ZOnNotifyParams notify(Ed.get());
  // A paste takes an undo snapshot first (what undo and redo load is the
  // undo tests' business).
  Plugin.SetUndoEnabled(true);
  auto& undo = Plugin.GetUndoList();
  SetValues(Saved);
  ZClipboard::Set(ZStringT<60>("<settings 1=\"0.5\" 2=\"0.5\" 3=\"0.5\" 4=\"0.5\"/>"));
  const int steps = undo.Items.GetCount();
  Ed->PasteSettingsFromClipboard();
  EXPECT_EQ(Values(), std::vector<double>(4, 0.5));
  EXPECT_EQ(undo.Items.GetCount(), steps + 1);
  Ed->OnUndo(click);
  Ed->OnRedo(click);

  Data().Oversampling.Storage.Set(2);
  Ed->OnOversamplingChange(notify);
  EXPECT_EQ(Plugin.GetOversamplingParameter()->GetIndex(), AP::ZOversamplingFactor::IndexOf(4));
  Data().Oversampling.Storage.Set(0);
  Ed->OnOversamplingChange(notify);
  EXPECT_EQ(Plugin.GetOversamplingParameter()->GetIndex(), AP::ZOversamplingFactor::IndexOf(1));
  Ed->OnPanic(click);

  // Bypass: outside a host nothing is reported.
  Plugin.OnBypassChange(notify);
  BypassFacade facade;
  Plugin.SetPluginInterface(&facade);
  Plugin.OnBypassChange(notify);
  Plugin.SetPluginInterface(nullptr);
  EXPECT_EQ(facade.Reports.size(), Plugin.GetBypassParameter() ? 1u : 0u);
}

TEST_F(CustomEditorTest, PresetButtonsStepThePresetIDTheyAreTaggedWith) {
  ZScopedEnvironment environment;
  environment.Set("HOME", Folder.Path);
  environment.Unset("XDG_DATA_HOME");
  ZFile::SystemPath::ResetForTesting();
  Data().AddPresetID(ZStringT<60>("Drums"));
  const std::string presets = Folder.Path + "/Documents/Pellwick/Vandrell";
  for (const char* file : {"/A.preset", "/B.preset", "/@Drums/K.preset", "/@Drums/S.preset"}) {
    std::filesystem::create_directories(std::filesystem::path(presets + file).parent_path());
    std::ofstream(presets + file) << "<preset/>";
  }
  ZButton next(*Ed, ZStringT<60>("presetnext")), prev(*Ed, ZStringT<60>("presetprev"));
  next.Tags.SetReference(AP::PresetIDTag, reinterpret_cast<void*>(intptr_t(1)));
  ZOnClickParams onNext(&next, ZVector2DT<int>()), onPrev(&prev, ZVector2DT<int>());
  Ed->OnPresetNext(onNext);
  Ed->OnPresetNext(onNext);
  EXPECT_EQ(Narrow(Plugin.GetCustomPresetName(ZStringT<60>("Drums"))), "S");
  // Untagged: the main ID, which does not list the other IDs' files.
  Ed->OnPresetPrev(onPrev);
  EXPECT_EQ(Narrow(Plugin.GetCustomPresetName(ZStringT<60>())), "A");
  Ed->OnPresetPrev(onPrev);
  EXPECT_EQ(Narrow(Plugin.GetCustomPresetName(ZStringT<60>())), "B");
  next.Tags.SetReference(AP::PresetIDTag, reinterpret_cast<void*>(intptr_t(7)));
  EXPECT_THROW(Ed->OnPresetNext(onNext), ZException);
  ZFile::SystemPath::ResetForTesting();
}

}  // namespace
}  // namespace ZCustomEditorTests
