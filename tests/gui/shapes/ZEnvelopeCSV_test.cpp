#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "data/ZMemoryStream.h"
#include "dsp/ZEnvelope.h"
#include "gui/controls/ZCheckBox.h"
#include "gui/dialogs/ZFileDialog.h"
#include "gui/shapes/ZEnvelopeCSV.h"
#include "gui/shapes/ZEnvelopeGraphMenu.h"
#include "support/ZChooseFile.h"
#include "support/ZDialogWatcher.h"
#include "support/ZStreamTest.h"
#include "support/ZTempFolder.h"
#include "ZEnvelopeGraphTest.h"

namespace ZEnvelopeCSVTests {
namespace {

std::string Exported(const ZEnvelope& envelope) {
  ZMemoryStream stream;
  ZEnvelopeCSV::Export(envelope, stream);
  return Contents(stream);
}

int Import(ZEnvelope& envelope, const std::string& text, bool replace) {
  ZMemoryStream stream;
  Fill(stream, text);
  return ZEnvelopeCSV::Import(envelope, stream, replace);
}

void Add(ZEnvelope& envelope, double x, double y, uint8 flags = ZEnvelopeItem::DefaultFlags) {
  auto* p = new ZEnvelopeItem(x, y, 0);
  p->flags = flags;
  envelope.AddItem(p);
}

std::vector<std::pair<double, double>> Points(const ZEnvelope& envelope) {
  std::vector<std::pair<double, double>> out;
  for (int i = 0; i < envelope.GetCount(); ++i) out.emplace_back(envelope.GetItem(i).x, envelope.GetItem(i).y);
  return out;
}

// The import as the per-line steps read: every line's point appended,
// then the whole envelope sorted and repaired, then one more change.
int ReferenceImport(ZEnvelope& envelope, const std::string& text, bool replace) {
  if (replace) {
    envelope.DeleteAll();
    envelope.BumpChangeCounter();
  }
  std::istringstream lines(text);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    double x, y;
    if (ZEnvelopeCSV::ParseLine(ZStringT<60>(line.c_str()), x, y)) {
      x = std::max(envelope.MinX, std::min(x, envelope.MaxX));
      y = std::max(envelope.MinY, std::min(y, envelope.MaxY));
      envelope.AddItem(new ZEnvelopeItem(x, y, 0));
      ++count;
    }
    envelope.Sort();
    envelope.RepairFull();
    envelope.BumpChangeCounter();
  }
  return count;
}

TEST(EnvelopeCSV, ExportWritesSixDecimalsPerPointWithCRLF) {
  ZEnvelope envelope;
  EXPECT_EQ(Exported(envelope), "");
  envelope.MinY = -1;
  Add(envelope, 1e-7, -0.5);
  EXPECT_EQ(Exported(envelope), "0.000000;-0.500000\r\n");
  envelope.DeleteAll();
  Add(envelope, 0.275, 0.2);
  Add(envelope, 0.438, 0.5);
  Add(envelope, 0.775, 0.67);
  EXPECT_EQ(Exported(envelope), "0.275000;0.200000\r\n0.438000;0.500000\r\n0.775000;0.670000\r\n");
}

TEST(EnvelopeCSV, LinesSplitAtTheFirstSeparatorOfTheFirstKindFound) {
  struct Case {
    const char* line;
    bool point;
    double x, y;
  } cases[] = {
      {"0,25;0,75", true, 0.25, 0.75},   // decimal commas beside a semicolon
      {"0.25,0.75", true, 0.25, 0.75},   // comma separator
      {"0.25\t0.75", true, 0.25, 0.75},  // tab separator
      {"1;2;3", true, 1, 2},             // the Y field "2;3" reads as 2
      {"x;y", true, 0, 0},               // a header reads as numbers 0
      {"  0.5 ; 7e-1", true, 0.5, 0.7},  // leading blanks skipped
      {"nan;0.5", true, 0, 0.5},         // NaN reads as 0
      {"0.5;-nan", true, 0.5, 0},
      {"", false, 0, 0},
      {"0.5 0.5", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    double x = -9, y = -9;
    ASSERT_EQ(ZEnvelopeCSV::ParseLine(ZStringT<60>(c.line), x, y), c.point);
    if (!c.point) continue;
    EXPECT_DOUBLE_EQ(x, c.x);
    EXPECT_DOUBLE_EQ(y, c.y);
  }
  double x, y;
  // Beyond double: infinities, limited later like any value.
  ASSERT_TRUE(ZEnvelopeCSV::ParseLine(ZStringT<60>("1e400;-1e400"), x, y));
  EXPECT_TRUE(std::isinf(x) && x > 0 && std::isinf(y) && y < 0);
}

TEST(EnvelopeCSV, ImportLimitsCountsAndReplacesOrAdds) {
  ZEnvelope envelope;
  envelope.MinY = -1;
  // Out of range, header, empty line, NaN and infinity: limited, counted;
  // the empty line is not.
  EXPECT_EQ(Import(envelope, "1.5;0.5\r\nx;y\r\n\r\n-3;-7\nnan;1e400\n0.5;0.25", true), 5);
  EXPECT_EQ(Points(envelope), (std::vector<std::pair<double, double>>{
                                  {0, 0}, {0, -1}, {0, 1}, {0.5, 0.25}, {1, 0.5}}));
  envelope.DeleteAll();
  Add(envelope, 0.1, 0.1);
  Add(envelope, 0.5, 0.5);
  Add(envelope, 0.9, 0.9);
  const std::string five = "0.2;0\n0.3;0\n0.4;0\n0.6;0\n0.7;0\n";
  EXPECT_EQ(Import(envelope, five, false), 5);
  EXPECT_EQ(envelope.GetCount(), 8);
  EXPECT_EQ(Import(envelope, five, true), 5);
  EXPECT_EQ(envelope.GetCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(envelope.GetItem(i).c, 0);
}

// The outcome of the per-line steps, counter included, on files whose x
// come in any order, repeat, or lie within the order's tolerance of each
// other, into empty envelopes and into envelopes with points (some fixed
// in x, locked, or fixed in both directions, as the order puts first).
// Points, flags, the change counter and the fast copy all alike.
void ExpectSameAsReference(ZEnvelope& ours, ZEnvelope& reference) {
  ASSERT_EQ(ours.GetCount(), reference.GetCount());
  for (int i = 0; i < ours.GetCount(); ++i) {
    EXPECT_EQ(ours.GetItem(i).x, reference.GetItem(i).x) << i;
    EXPECT_EQ(ours.GetItem(i).y, reference.GetItem(i).y) << i;
    EXPECT_EQ(ours.GetItem(i).flags, reference.GetItem(i).flags) << i;
  }
  EXPECT_EQ(ours.ChangeCounter, reference.ChangeCounter);
  for (int i = 0; i < std::min(ours.GetCount(), int(ZEnvelope::FastCopySize)); ++i)
    EXPECT_EQ(ours.FastCopy[i].x, reference.FastCopy[i].x);
}

TEST(EnvelopeCSV, ImportEndsWhereSortingAndRepairingAfterEveryLineEnds) {
  std::mt19937 random(88);
  const double bases[] = {0.1, 0.25, 0.5, 0.5 + 4e-11, 0.5 - 7e-11, 0.5 + 1.5e-10, 0.75};
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    std::ostringstream text;
    text.precision(17);
    const int lines = 1 + int(random() % 40);
    for (int i = 0; i < lines; ++i) {
      const unsigned kind = random() % 10;
      if (kind == 0) {
        text << "skipped\n";
        continue;
      }
      const double x = kind < 6 ? bases[random() % 7] + double(random() % 3) * 3e-11
                                : std::uniform_real_distribution<double>(-0.2, 1.2)(random);
      text << x << ';' << std::uniform_real_distribution<double>(-0.5, 1.5)(random) << '\n';
    }
    const bool replace = round % 3 == 0;
    ZEnvelope ours, reference;
    ours.ChangeCounter = reference.ChangeCounter = round == 5 ? 0x7ffffffe : int32(random() % 1000) - 500;
    for (ZEnvelope* e : {&ours, &reference}) {
      if (round % 3 == 1) {
        Add(*e, 0.6, 0.3);
        Add(*e, 0.2, 0.4);  // unsorted: the first line's repair orders it
      }
      if (round % 6 == 2) {
        Add(*e, 0, 0, ZEnvelopeItem::DefaultFlags | ZEnvelopeItem::FixedX);
        Add(*e, 1, 1, ZEnvelopeItem::DefaultFlags | ZEnvelopeItem::FixedX);
      }
      if (round % 6 == 5) Add(*e, 0.5, 0.5, ZEnvelopeItem::DefaultFlags | ZEnvelopeItem::Locked);
      if (round % 6 == 3) {
        Add(*e, 0.25, 0.5, ZEnvelopeItem::DefaultFlags | ZEnvelopeItem::FixedX | ZEnvelopeItem::FixedY);
        Add(*e, 0.75, 0.5, ZEnvelopeItem::DefaultFlags | ZEnvelopeItem::FixedY);
      }
    }
    EXPECT_EQ(Import(ours, text.str(), replace), ReferenceImport(reference, text.str(), replace));
    ExpectSameAsReference(ours, reference);
  }
}

// Times in milliseconds imported into a 0..1 envelope clamp onto its fixed
// end: they pile up just after it, and end as the per-line steps end them.
TEST(EnvelopeCSV, PointsClampedOntoAFixedPointEndAsThePerLineStepsEndThem) {
  const struct {
    const char* Name;
    std::function<std::string(int)> Line;
  } files[] = {
      {"all on the end", [](int i) { return std::to_string(10 * (i + 1)) + ";0." + std::to_string(i % 10); }},
      {"all on the start", [](int i) { return "-" + std::to_string(i + 1) + ";0." + std::to_string(i % 7); }},
      {"both ends and between",
       [](int i) {
         return std::string(i % 3 == 0 ? "5" : i % 3 == 1 ? "-5" : "0." + std::to_string(100 + i)) + ";0.5";
       }},
      {"a point beside the pile", [](int i) { return std::string(i == 20 ? "0.9999999995" : "7") + ";0.25"; }},
      {"a point after the pile", [](int i) { return std::string(i == 20 ? "0.99999" : "7") + ";0.25"; }},
      {"skipped lines between", [](int i) { return std::string(i % 2 ? "no point" : "3;1"); }},
      {"ends and repeated points", [](int i) { return std::string(i % 3 == 0 ? "123.5" : i % 3 == 1 ? "-4" : "0.5") + ";0.5"; }},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.Name);
    std::string text;
    for (int i = 0; i < 60; ++i) text += file.Line(i) + "\r\n";
    ZEnvelope ours, reference;
    for (ZEnvelope* e : {&ours, &reference}) {
      e->AddEnvelopePoints(0, 1);
      e->ChangeCounter = 7;
    }
    EXPECT_EQ(Import(ours, text, false), ReferenceImport(reference, text, false));
    ExpectSameAsReference(ours, reference);
  }
}

TEST(EnvelopeCSV, AnImportOntoAFixedEndStaysNearNLogN) {
  const int n = 32000;
  std::string text;
  for (int i = 0; i < n; ++i) text += std::to_string(i + 1) + ".5;0." + std::to_string(i % 10) + "\r\n";
  ZEnvelope envelope;
  envelope.AddEnvelopePoints(0, 1);
  ZMemoryStream stream;
  Fill(stream, text);
  ZEnvelopeCSV::Work work;
  ASSERT_EQ(ZEnvelopeCSV::Import(envelope, stream, false, &work), n);
  EXPECT_LE(work.Insertions + work.Repairs, int64(4 * n * std::log2(double(n))))
      << work.Insertions << " insertions, " << work.Repairs << " repairs";
  // The pile: the latest line nearest the fixed end.
  ASSERT_EQ(envelope.GetCount(), n + 2);
  EXPECT_EQ(envelope.GetItem(1).x, 1.0);
  EXPECT_EQ(envelope.GetItem(2).x, 1.0 + 1e-10);
  EXPECT_EQ(envelope.GetItem(2).y, double((n - 1) % 10) / 10);
  EXPECT_EQ(envelope.GetItem(n + 1).y, 0.0);
}

// Points within the tolerances of a fixed point take the per-line steps
// only while those stay cheap: every file stays near n log n, and still
// ends sorted with every point.
TEST(EnvelopeCSV, PointsBesideAFixedPointStayNearNLogN) {
  const struct {
    const char* Name;
    int Lines;
    std::function<std::string(int)> Line;
    bool TwoOnOne;
  } files[] = {
      {"alternating on and beside the start", 32000, [](int i) { return std::string(i % 2 ? "1e-11" : "0") + ";0.5"; },
       false},
      {"alternating on and beside the end", 32000,
       [](int i) { return std::string(i % 2 ? "0.99999999999" : "1") + ";0.5"; }, false},
      {"one in eight beside the start", 128000,
       [](int i) { return (i % 8 ? "0." + std::to_string(1000 + i) : std::string("1e-11")) + ";0.25"; }, false},
      {"two fixed points on one x", 32000, [](int i) { return std::string(i % 2 ? "0.5" : "0.50000000001") + ";1"; },
       true},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.Name);
    std::string text;
    for (int i = 0; i < file.Lines; ++i) text += file.Line(i) + "\n";
    ZEnvelope envelope;
    envelope.AddEnvelopePoints(0, 1);
    if (file.TwoOnOne)
      for (int k = 0; k < 2; ++k) Add(envelope, 0.5, 0.5, ZEnvelopeItem::DefaultFlags | ZEnvelopeItem::FixedX);
    const int before = envelope.GetCount();
    ZMemoryStream stream;
    Fill(stream, text);
    ZEnvelopeCSV::Work work;
    ASSERT_EQ(ZEnvelopeCSV::Import(envelope, stream, false, &work), file.Lines);
    const double n = double(file.Lines + before);
    EXPECT_LE(double(work.Insertions + work.Repairs), 24 * n * std::log2(n) + 131072)
        << work.Insertions << " insertions, " << work.Repairs << " repairs";
    ASSERT_EQ(envelope.GetCount(), file.Lines + before);
    for (int i = 1; i < envelope.GetCount(); ++i)
      ASSERT_LE(envelope.GetItem(i - 1).x, envelope.GetItem(i).x + 1e-9) << i;
  }
}

// A stream that fails after some lines.
class ZFailingStream : public ZMemoryStream {
public:
  int ReadLineToBuffer(char* buffer, int64 capacity) override {
    if (GetPosition() >= FailAt) throw ZException(ZStringT<60>(), ZStringT<60>("Read error."));
    return ZMemoryStream::ReadLineToBuffer(buffer, capacity);
  }
  int64 FailAt = 0;
};

TEST(EnvelopeCSV, AFailureHalfWayKeepsThePointsReadSoFarInOrder) {
  ZEnvelope envelope;
  ZFailingStream stream;
  const std::string text = "0.9;0\n0.1;0\n0.5;0\n0.3;0\n";
  Fill(stream, text);
  stream.FailAt = 18;  // at the fourth line
  EXPECT_THROW(ZEnvelopeCSV::Import(envelope, stream, true), ZException);
  EXPECT_EQ(Points(envelope), (std::vector<std::pair<double, double>>{{0.1, 0}, {0.5, 0}, {0.9, 0}}));
}

// The menu's two handlers, through their file dialogs and message boxes.
class EnvelopeCSVMenu : public ZEnvelopeGraphFixture {
protected:
  EnvelopeCSVMenu() {
    W.System.ModalTurn = [this](ZControl& w) {
      auto* dialog = dynamic_cast<ZFileDialog*>(&w);
      if (!dialog) return;
      Titles.push_back(ZDialogNarrow(dialog->Caption));
      Ids.push_back(ZDialogNarrow(dialog->ID));
      ReplaceBox = nullptr;
      for (int i = 0; dialog->CustomPanel && i < dialog->CustomPanel->GetChildCount(); ++i)
        if (auto* box = dynamic_cast<ZCheckBox*>(dialog->CustomPanel->GetChild(i))) ReplaceBox = box;
      if (ReplaceBox) {
        ReplaceOnAtStart = ReplaceBox->GetCheck() != 0;
        ReplaceBox->SetCheck(ZTypeStorage<char, char>(char(Replace ? 1 : 0), 1));
      }
      if (Choose) Choose(*dialog);
      if (dialog->ModalValue == ZModalNone) dialog->EndModal(ZModalCancel);
    };
  }
  ~EnvelopeCSVMenu() override { W.System.ModalTurn = nullptr; }

  void Run(void (ZEnvelopeGraphMenu::*handler)(ZOnNotifyParams&)) {
    ZPointerList<ZEnvelopeItem, 8> list;
    ZEnvelopeGraphMenu menu(Editor, Graph, ZVector2DT<int>(5, 5), list, 1);
    ZOnNotifyParams params(&menu);
    (menu.*handler)(params);
  }

  ZTempFolder Folder;
  std::function<void(ZFileDialog&)> Choose;
  std::vector<std::string> Titles, Ids;
  ZCheckBox* ReplaceBox = nullptr;
  bool ReplaceOnAtStart = false;
  bool Replace = true;
};

TEST_F(EnvelopeCSVMenu, ExportAndImportThroughTheirDialogs) {
  SetPoints({{0.25, 0.5}, {0.75, 1}});
  ZRecordingSynchronizer sync;
  Envelope().Synchronizer = &sync;
  Log.Synchronizer = &sync;
  Choose = ZChooseFileIn(Folder, "shape");
  ZDialogWatcher watcher(W.System);
  Run(&ZEnvelopeGraphMenu::OnExportCSV);
  // Written while reading under the lock.
  EXPECT_EQ(sync.Shared, 1);
  EXPECT_EQ(sync.Exclusive, 0);
  std::ifstream file(Folder / "shape.csv", std::ios::binary);
  std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, "0.250000;0.500000\r\n0.750000;1.000000\r\n");
  EXPECT_TRUE(watcher.Shown.empty());
  EXPECT_TRUE(Log.Indexes.empty());  // exporting changes nothing

  ZTempFolder::Put(Folder / "more.txt", "0.5;0.25\n0.1;0.1\n");
  Choose = ZChooseFileIn(Folder, "more.txt");
  Replace = false;
  const int32 before = Envelope().ChangeCounter;
  Run(&ZEnvelopeGraphMenu::OnImportCSV);
  EXPECT_TRUE(ReplaceOnAtStart);
  EXPECT_EQ(Points(Envelope()), (std::vector<std::pair<double, double>>{
                                    {0.1, 0.1}, {0.25, 0.5}, {0.5, 0.25}, {0.75, 1}}));
  // Two lines (two changes each), then the menu's notification.
  EXPECT_EQ(Envelope().ChangeCounter, before + 5);
  EXPECT_EQ(Log.Indexes, std::vector<int>({-1}));
  EXPECT_GE(sync.Exclusive, 1);
  EXPECT_FALSE(Log.HeldDuringEvent);  // the lock is left before the event
  ASSERT_EQ(watcher.Shown.size(), 1u);
  EXPECT_EQ(watcher.Texts()[0], "Information: 2 points have been imported.");

  Replace = true;
  Run(&ZEnvelopeGraphMenu::OnImportCSV);
  EXPECT_EQ(Points(Envelope()), (std::vector<std::pair<double, double>>{{0.1, 0.1}, {0.5, 0.25}}));
  EXPECT_EQ(Titles, (std::vector<std::string>{"Export a CSV file", "Import a CSV file", "Import a CSV file"}));
  EXPECT_EQ(Ids, (std::vector<std::string>{"File_ImportCSV", "File_ImportCSV", "File_ImportCSV"}));
  Envelope().Synchronizer = nullptr;
}

TEST_F(EnvelopeCSVMenu, AFileThatCannotBeOpenedShowsItsErrorAndCancelChangesNothing) {
  SetPoints({{0.25, 0.5}});
  ZDialogWatcher watcher(W.System);
  Run(&ZEnvelopeGraphMenu::OnImportCSV);  // cancelled
  EXPECT_TRUE(watcher.Shown.empty());
  Choose = ZChooseFileIn(Folder, "gone.csv");  // listed, chosen, then removed
  Run(&ZEnvelopeGraphMenu::OnImportCSV);
  ASSERT_EQ(watcher.Shown.size(), 1u);
  EXPECT_EQ(watcher.Shown[0].Caption, "Error");
  EXPECT_NE(watcher.Shown[0].Text.find("gone.csv"), std::string::npos) << watcher.Shown[0].Text;
  EXPECT_EQ(Points(Envelope()), (std::vector<std::pair<double, double>>{{0.25, 0.5}}));
  EXPECT_TRUE(Log.Indexes.empty());
}

}  // namespace
}  // namespace ZEnvelopeCSVTests
