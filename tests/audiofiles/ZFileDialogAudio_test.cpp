// Browsing for an audio file: the open dialog over the audio types run
// modally, a WAV file chosen and loaded, a damaged one reported, Cancel,
// and the default name and title.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audiofiles/ZAudioBuffer.h"
#include "gui/dialogs/ZFileDialog.h"
#include "gui/dialogs/ZFileSelector.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZDialogWatcher.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZStreamTest.h"
#include "support/ZTempFolder.h"
#include "support/ZUiTick.h"

namespace ZFileDialogAudioTests {
namespace {

using S = ZStringT<60>;

// A mono 16-bit WAV file of the samples.
std::string Wav(const std::vector<int16_t>& samples, int rate) {
  // Header fields follow in fixed order, and the sizes depend on the samples. Six samples give 12
  // data bytes and a first size field of 48, which counts everything after the first eight bytes,
  // so the whole file has 56.
  std::string b;
  const auto u32 = [&](uint32_t v) {
    // Lowest byte first whatever the host's byte order: 22050 is 0x5622 and goes out as 22 56 00
    // 00.
    for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF);
  };
  const auto u16 = [&](uint16_t v) {
    b += char(v & 0xFF);
    b += char(v >> 8);
  };
  const uint32_t data = uint32_t(samples.size() * 2);
  b += "RIFF";
  u32(36 + data);
  b += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(uint32_t(rate));
  // Bytes per second: one channel of two bytes, so 22050 samples a second give 44100.
  u32(uint32_t(rate * 2));
  u16(2);
  u16(16);
  b += "data";
  u32(data);
  for (int16_t s : samples) u16(uint16_t(s));
  return b;
}

// Messages is built from System and so must be declared after it. Style is declared after Module
// and dies before it, which is why TearDown has to take the style pointer back out of the module.
class AudioBrowsing : public ::testing::Test {
protected:
  ZTestUiQueueScope Queue;
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  ZFlatTestStyle Style;
  ZTempFolder Folder;
  ZDialogWatcher Messages{System};
  ZControl* Owner = nullptr;
  // What the dialog was: its identifier and caption.
  std::string Id, Caption;

  void SetUp() override {
    Module.DefaultStyle = &Style;
    Owner = new ZControl(Module.GetRootControl(), S("Owner"));
    Owner->MakeWindow(nullptr, S("Owner"), 1, ZVector2DT<int>(), ZVector2DT<int>(100, 100), 0);
    ZTempFolder::Put(Folder / "tone.wav", Wav({0, 16384, -16384, 32767, 0, 100}, 22050));
    // The first four bytes match a real WAV file, so the loader cannot reject this one by its
    // opening tag alone; the form type after the size field is what differs.
    ZTempFolder::Put(Folder / "broken.wav", "RIFF this is no wave file at all");
  }
  // The modal hook captures the fixture and is dropped first. The owner's window goes before the
  // owner itself, and both go while the default style is still set.
  void TearDown() override {
    System.ModalTurn = nullptr;
    Owner->DestroySystemWindow();
    delete Owner;
    Module.DefaultStyle = nullptr;
  }
  // The dialog's turn: the named file chosen with Ok, or Cancel for none.
  void Choose(const char* name) {
    // Only stores the turn; it runs later, when BrowseForAudioFile runs its dialog modally. The
    // name is kept as a bare pointer, so it must outlive that call, as the literals passed here
    // do. A modal control that is not a file dialog is left alone.
    System.ModalTurn = [this, name](ZControl& w) {
      auto* dialog = dynamic_cast<ZFileDialog*>(&w);
      if (!dialog) return;
      Id = Narrow(dialog->ID);
      Caption = Narrow(dialog->Caption);
      EXPECT_FALSE(dialog->DialogFlags & ZFileDialog::SaveMode);
      EXPECT_EQ(dialog->Filter, &ZFileFilter::Audio);
      EXPECT_EQ(dialog->FileSelector->Options.GetBits(), 62);
      if (!name) {
        dialog->CancelButton->Click(ZVector2DT<int>(1, 1));
      } else {
        ZFileListBox& list = *dialog->FileSelector->FileList;
        const int index = list.GetItems().Search(S(name));
        // A missing name fails the test but does not leave the turn, so the dialog is still closed
        // below.
        EXPECT_GE(index, 0) << name;
        list.SetSelected(index, 0);
        dialog->OkButton->Click(ZVector2DT<int>(1, 1));
      }
      // Lets the handlers queued by the click run first. If none of them ended the dialog, it is
      // ended here as cancelled, so a broken button gives a failed expectation instead of a modal
      // loop without end.
      ZTestDrainUi();
      if (w.ModalValue == ZModalNone) w.EndModal(ZModalCancel);
    };
  }
};

// The identifier is the given name behind "File_". With one channel, the buffer's length equals
// the six samples written in SetUp.
TEST_F(AudioBrowsing, AChosenWaveFileIsLoadedAndNamed) {
  Choose("tone.wav");
  ZAudioBuffer buffer;
  S chosen;
  EXPECT_TRUE(ZFileDialog::BrowseForAudioFile(*Owner, buffer, S("Pick a tone"), S("Tones"), &chosen,
                                              S(Folder.Path.c_str())));
  EXPECT_EQ(Id, "File_Tones");
  EXPECT_EQ(Caption, "Pick a tone");
  EXPECT_EQ(Narrow(chosen), Folder / "tone.wav");
  EXPECT_EQ(Narrow(buffer.FileName), Folder / "tone.wav");
  EXPECT_EQ(buffer.GetChannelCount(), 1);
  EXPECT_EQ(buffer.GetLength(), 6);
  EXPECT_EQ(buffer.GetSampleRate(), 22050.0);
  EXPECT_TRUE(Messages.Shown.empty());
}

// The path is handed back even when loading fails, so a filled path is no sign of success; the
// return value is. After Cancel the path keeps its earlier text and the message count stays at
// one.
TEST_F(AudioBrowsing, ADamagedFileIsReportedAndCancelLoadsNothing) {
  Choose("broken.wav");
  ZAudioBuffer buffer;
  S chosen;
  // Empty texts: the default name and title.
  EXPECT_FALSE(ZFileDialog::BrowseForAudioFile(*Owner, buffer, S(), S(), &chosen, S(Folder.Path.c_str())));
  EXPECT_EQ(Id, "File_LoadAudio");
  EXPECT_EQ(Caption, "Load audio file");
  EXPECT_EQ(Narrow(chosen), Folder / "broken.wav");
  ASSERT_EQ(Messages.Shown.size(), 1u);
  EXPECT_EQ(Messages.Shown[0].Caption, "Error");
  EXPECT_EQ(Messages.Shown[0].Text, "Error loading file \"" + (Folder / "broken.wav") + "\".");
  EXPECT_EQ(buffer.GetLength(), 0);

  Choose(nullptr);
  chosen = S("kept");
  EXPECT_FALSE(ZFileDialog::BrowseForAudioFile(*Owner, buffer, S(), S(), &chosen, S(Folder.Path.c_str())));
  EXPECT_EQ(Narrow(chosen), "kept");
  EXPECT_EQ(Messages.Shown.size(), 1u);
  // Without a place for the path it still loads.
  Choose("tone.wav");
  EXPECT_TRUE(ZFileDialog::BrowseForAudioFile(*Owner, buffer, S(), S(), nullptr, S(Folder.Path.c_str())));
  EXPECT_EQ(buffer.GetLength(), 6);
}

}  // namespace
}  // namespace ZFileDialogAudioTests
