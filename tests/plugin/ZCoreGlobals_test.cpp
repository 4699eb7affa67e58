#include <gtest/gtest.h>

#include <cmath>

#include "core/ZLock.h"
#include "core/ZRand.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "gui/values/ZValueUnits.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterInt.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZStringTest.h"

namespace {

TEST(ZCoreGlobals, DefaultInstrumentSettings) {
  const ZAudioPlugin::ZInstrumentSettings& s = ZAudioPlugin::DefaultInstrumentSettings;
  EXPECT_EQ(s.Integer1, 0);
  EXPECT_EQ(s.Integer2, 1);
  EXPECT_EQ(s.Integer3, 0);
  EXPECT_EQ(s.Word, 0);
  EXPECT_EQ(s.ModulationManager, nullptr);
  EXPECT_FALSE(s.AnalogDrift);
  EXPECT_EQ(s.AnalogDriftAmount, 0.5);
  EXPECT_EQ(s.AnalogDriftSpeed, 0.0);
  EXPECT_EQ(s.Integer4, 2);
  EXPECT_TRUE(s.Switch1);
  EXPECT_FALSE(s.Switch2);
  EXPECT_EQ(s.Integer5, 1);
  EXPECT_EQ(s.Real3, 1.0);
  EXPECT_EQ(s.Integer6, 0);
  EXPECT_FALSE(s.ClosingSwitch);
  EXPECT_EQ(s.NoteFrequencies[69], 440.0);
  EXPECT_EQ(s.NoteFrequencies[60], 261.6255653005986);
  EXPECT_EQ(s.NoteFrequencies[81], 880.0);
  EXPECT_EQ(s.NoteFrequencies[57], 220.0);
  for (int n = 1; n < ZAudioPlugin::ZInstrumentSettings::NoteCount; ++n)
    EXPECT_GT(s.NoteFrequencies[n], s.NoteFrequencies[n - 1]);
  // Every plug-in starts on the shared record.
  ZAudioPlugin plugin;
  EXPECT_EQ(plugin.GetInstrumentSettings(), &ZAudioPlugin::DefaultInstrumentSettings);
}

TEST(ZCoreGlobals, SetHSVBytes) {
  ZColor grey(1, 2, 3, 77);
  grey.SetHSV(99, 0, 200);
  EXPECT_TRUE(grey.R == 200 && grey.G == 200 && grey.B == 200 && grey.A == 77);
  ZColor red;
  red.SetHSV(0, 255, 255);
  EXPECT_TRUE(red.R == 255 && red.G == 0 && red.B == 0 && red.A == 0);
}

TEST(ZCoreGlobals, UndoItemStartsEmpty) {
  ZAudioPluginBase::ZUndoItem item(ZAudioPluginBase::UndoParameters);
  EXPECT_EQ(item.Type, ZAudioPluginBase::UndoParameters);
  EXPECT_EQ(U16(item.Document.Name), u"Undo");
  EXPECT_TRUE(item.Document.GetAttributes().IsEmpty());
  EXPECT_TRUE(item.Document.GetChildren().IsEmpty());
  EXPECT_EQ(item.Document.GetFlags(), 0);
  EXPECT_EQ(item.Packed.GetSize(), 0);
  EXPECT_EQ(item.Packed.GetData(), nullptr);
}

TEST(ZCoreGlobals, GeneratorStepFromZero) {
  using Rand = ZRandT<ZRandBase, unsigned int>;
  const uint64 saved = Rand::Global;
  Rand::Global = 0;
  EXPECT_EQ(Rand::Next(), 0u);
  EXPECT_EQ(Rand::Global, 11u);
  // The next step: (11 * 0x5DEECE66D + 11) mod 2^48, bits 16..47.
  const uint64 expected = (11ull * 0x5DEECE66Dull + 11ull) & ((1ull << 48) - 1);
  EXPECT_EQ(Rand::Next(), unsigned(expected >> 16));
  Rand::Global = saved;
}

// A synchronizer that refuses every attempt and counts releases.
struct RefusingSynchronizer : ZSynchronizer {
  bool Enter(bool wait, int mode, bool spin) override {
    Entered = true;
    Wait = wait;
    Mode = mode;
    Spin = spin;
    return false;
  }
  void Exit(int) override { ++Exits; }
  bool Entered = false;
  bool Wait = true;
  int Mode = 0;
  bool Spin = true;
  int Exits = 0;
};

TEST(ZCoreGlobals, RefusedStateLockerThrowsAndReleasesNothing) {
  RefusingSynchronizer synchronizer;
  try {
    ZLockerT<0> guard(synchronizer, false, 3);
    ADD_FAILURE() << "entered a refusing synchronizer";
  } catch (const ZException& e) {
    EXPECT_EQ(U16(e.GetMessage()), u"Could not acquire lock.");
    EXPECT_EQ(e.GetCode(), 0);
  }
  EXPECT_TRUE(synchronizer.Entered);
  EXPECT_FALSE(synchronizer.Wait);
  EXPECT_EQ(synchronizer.Mode, 3);
  EXPECT_FALSE(synchronizer.Spin);
  EXPECT_EQ(synchronizer.Exits, 0);
}

// --- Bank number -------------------------------------------------------------------------------

using Bank = ZParameterIntT<ZValuePlus1>;

void SetUpBank(Bank& bank, int min, int max) {
  bank.Value.Min = min;
  bank.Value.Max = max;
  bank.SetI(nullptr, ZStringT<4>("Bank"), ZStringT<4>(), ZStringT<4>(), min);
}

TEST(ZBankNumber, TextsAreOneHigherThanTheValue) {
  Bank bank;
  SetUpBank(bank, 0, 7);
  EXPECT_EQ(bank.GetParameterType(), 2);
  EXPECT_EQ(U16(bank.GetParameterValueText()), u"1");
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"8", 7}, {"0", 0}, {"3rd", 2}, {"abc", 0}, {"12", 7}, {"-4", 0}};
  for (const Case& c : cases) {
    bank.Value.SetText_(ZStringT<60>(c.text));
    EXPECT_EQ(bank.Value.GetValue(), c.value) << c.text;
  }
  EXPECT_EQ(bank.GetParameterValueCount(), 8);
  EXPECT_EQ(U16(bank.GetParameterValueTextFrom01(1.0)), u"8");
  EXPECT_DOUBLE_EQ(bank.ParseParameterValueText(ZStringT<60>("4")), 3.0 / 7.0);
}

TEST(ZBankNumber, EditsRoundHalvesToEven) {
  struct Case {
    double ratio;
    int value;
  } cases[] = {{0.5, 4}, {5.0 / 14.0, 2}, {0.0, 0}, {1.0, 7}, {2.0, 7}};
  for (const Case& c : cases) {
    Bank bank;
    SetUpBank(bank, 0, 7);
    bank.Value.Storage.Set(3);
    bank.SetParameterEdited(c.ratio);
    EXPECT_EQ(bank.Value.GetValue(), c.value) << c.ratio;
  }
}

TEST(ZBankNumber, AvailableValuesCountFromTheMinimum) {
  Bank low;
  SetUpBank(low, 0, 7);
  low.Value.SetAvailableValue(2);
  EXPECT_EQ(low.Value.GetValue(), 2);
  EXPECT_EQ(U16(low.GetParameterValueText()), u"3");
  Bank high;
  SetUpBank(high, 1, 8);
  high.Value.SetAvailableValue(2);
  EXPECT_EQ(high.Value.GetValue(), 3);
  EXPECT_EQ(U16(high.GetParameterValueText()), u"4");
}

TEST(ZBankNumber, StoredValuesClampOnBothPaths) {
  Bank bank;
  SetUpBank(bank, 0, 7);
  const ZStringT<60> name("Bank");
  ZXmlItem zero(ZStringT<60>("Slot"));
  ZXmlStore saveZero(zero, ZXmlStore::Saving);
  bank.StoreValue(saveZero, name, 0);
  EXPECT_TRUE(zero.GetAttributes().IsEmpty());

  bank.Value.Storage.Set(2);
  ZXmlItem two(ZStringT<60>("Slot"));
  ZXmlStore saveTwo(two, ZXmlStore::Saving);
  bank.StoreValue(saveTwo, name, 0);
  const ZVariant& stored = two.GetExistingAttribute(ZStringAndHashT<24>("Bank"));
  EXPECT_EQ(stored.GetKind(), ZVariant::KindInt32);
  EXPECT_EQ(stored.GetInt32(), 2);

  // 12 on 0..7 loads as 7 through either path.
  ZXmlItem twelve(ZStringT<60>("Slot"));
  twelve.SetAttribute(ZStringAndHashT<24>("Bank"), ZVariant(12));
  twelve.SetAttribute(ZStringAndHashT<24>("#Bank"), ZVariant(12));
  twelve.SetAttribute(ZStringAndHashT<24>("#"), ZVariant(char(1)));
  ZXmlStore load(twelve, ZXmlStore::NewParameterIDs);
  bank.StoreValue(load, name, 0);
  EXPECT_EQ(bank.Value.GetValue(), 7);
  bank.Value.Storage.Set(0);
  bank.Store(load, false);
  EXPECT_EQ(bank.Value.GetValue(), 7);
  // Absent: the given default.
  ZXmlStore loadZero(zero, 0);
  bank.StoreValue(loadZero, name, 5);
  EXPECT_EQ(bank.Value.GetValue(), 5);
}

}  // namespace
