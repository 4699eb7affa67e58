// The point menu's shape operations: distribute, randomize and the two
// mirrors, run through their buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/ZException.h"
#include "core/ZRand.h"
#include "gui/controls/ZButton.h"
#include "gui/shapes/ZEnvelopeGraphMenu.h"
#include "support/ZSTMLDump.h"
#include "support/ZUiTick.h"
#include "ZEnvelopeGraphTest.h"

namespace ZEnvelopeGraphMenuShapesTests {
namespace {

using ZGlobalRand = ZRandT<ZRandBase, unsigned int>;

ZButton* FindButton(ZControl& root, const std::string& text) {
  for (int i = 0; i < root.GetChildCount(); ++i) {
    ZControl* c = root.GetChild(i);
    if (auto* b = dynamic_cast<ZButton*>(c); b && ZSTMLNarrow(b->GetContentRef().GetData().Text) == text) return b;
    if (ZButton* inner = FindButton(*c, text)) return inner;
  }
  return nullptr;
}

// The drand48 recurrence, written out: one draw from state.
uint32 ModelDraw(uint64& state) {
  state = (state * 25214903917ull + 11) % (uint64(1) << 48);
  const uint32 u = uint32(state >> 16);
  return u == 0xFFFFFFFFu ? 0u : u;
}

// The state whose next draw is bits: the multiplier's inverse modulo 2^48.
uint64 StateBefore(uint64 next) {
  uint64 inverse = 25214903917ull;
  for (int i = 0; i < 6; ++i) inverse *= 2 - 25214903917ull * inverse;
  return ((next - 11) * inverse) & ((uint64(1) << 48) - 1);
}

class ZRefusingSynchronizer : public ZSynchronizer {
public:
  bool Enter(bool, int, bool) override { return false; }
  void Exit(int) override {}
};

std::vector<std::string> Reports;

class EnvelopeShapeOperations : public ZEnvelopeGraphFixture {
protected:
  EnvelopeShapeOperations() {
    Envelope().Synchronizer = &Lock;
    Log.Synchronizer = &Lock;
  }
  ~EnvelopeShapeOperations() override { Envelope().Synchronizer = nullptr; }

  // Points (x, y, flags) replacing the envelope's.
  void SetPoints(std::initializer_list<std::tuple<double, double, uint8> > points) {
    Envelope().DeleteAll();
    for (const auto& [x, y, flags] : points) {
      auto* p = new ZEnvelopeItem(x, y, 0);
      p->flags = uint8(p->flags | flags);
      Envelope().AddItem(p);
    }
  }
  void List(std::initializer_list<int> indexes) {
    Listed.Clear(0, 0);
    for (int i : indexes) Listed.Add(&Envelope().GetItem(i));
  }
  void ListAll() {
    Listed.Clear(0, 0);
    for (int i = 0; i < Envelope().GetCount(); ++i) Listed.Add(&Envelope().GetItem(i));
  }
  // Opens the menu on the list, clicks the button and runs the click's tick.
  void Press(const char* button) {
    ZEnvelopeGraphMenu menu(Editor, Graph, ZVector2DT<int>(5, 5), Listed, 1);
    ZButton* b = FindButton(menu, button);
    ASSERT_NE(b, nullptr) << button;
    // Clear of the restart below -1.
    Envelope().ChangeCounter = Counter = 100;
    Exclusive = Lock.Exclusive;
    Log.Indexes.clear();
    b->Click(ZVector2DT<int>());
    ZTestDrainUi();
    EXPECT_EQ(Lock.ExclusiveDepth, 0);
    EXPECT_GT(Lock.Exclusive, Exclusive);
    EXPECT_FALSE(Log.HeldDuringEvent);
  }
  // One change event for all points; the counter up by steps.
  void ExpectNotified(int steps) {
    EXPECT_EQ(Log.Indexes, std::vector<int>({-1}));
    EXPECT_EQ(Envelope().ChangeCounter, int32(uint32(Counter) + uint32(steps)));
  }
  std::vector<std::pair<double, double> > Positions() {
    std::vector<std::pair<double, double> > out;
    for (int i = 0; i < Envelope().GetCount(); ++i) out.emplace_back(Envelope().GetItem(i).x, Envelope().GetItem(i).y);
    return out;
  }
  void ExpectPositions(std::initializer_list<std::pair<double, double> > expected) {
    ASSERT_EQ(Envelope().GetCount(), int(expected.size()));
    int i = 0;
    for (const auto& [x, y] : expected) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(Envelope().GetItem(i).x, x, 1e-12);
      EXPECT_NEAR(Envelope().GetItem(i).y, y, 1e-12);
      ++i;
    }
  }

  ZRecordingSynchronizer Lock;
  ZPointerList<ZEnvelopeItem, 8> Listed;
  int32 Counter = 0;
  int Exclusive = 0;
};

TEST_F(EnvelopeShapeOperations, DistributeSpacesTheListedPointsBetweenTheEnds) {
  // The fixed and locked middle point moves like the others.
  SetPoints({{0, 0.1, 0}, {0.1, 0.2, ZEnvelopeItem::FixedX | ZEnvelopeItem::Locked}, {0.2, 0.3, 0}, {0.9, 0.4, 0}});
  ListAll();
  Press("Distribute points");
  ExpectNotified(1);
  ExpectPositions({{0, 0.1}, {0.3, 0.2}, {0.6, 0.3}, {0.9, 0.4}});
  EXPECT_EQ(Envelope().FastCopy[1].x, Envelope().GetItem(1).x);

  // An unlisted point between them stays, and the envelope is sorted again.
  SetPoints({{0, 0, 0}, {0.05, 0.5, 0}, {0.1, 0.1, 0}, {0.8, 0.8, 0}, {0.9, 0.9, 0}});
  List({0, 2, 3, 4});
  Press("Distribute points");
  ExpectNotified(1);
  ExpectPositions({{0, 0}, {0.05, 0.5}, {0.3, 0.1}, {0.6, 0.8}, {0.9, 0.9}});
}

TEST_F(EnvelopeShapeOperations, RandomizeMovesEveryFreePointByItsOwnDraw) {
  Envelope().MinY = -1;
  Envelope().MaxY = 1;
  // The point at MaxY draws first: a seed whose first draw pushes it up,
  // where the repair holds it.
  uint64 seed = 1;
  for (;; ++seed) {
    uint64 s = seed;
    if (ModelDraw(s) > 0x80000000u) break;
  }
  SetPoints({{0, 1, 0},
             {0.25, 0, ZEnvelopeItem::FixedY},
             {0.5, -0.5, 0},
             {0.75, 0.3, ZEnvelopeItem::FixedY},
             {1, -0.95, 0}});
  List({2, 3});  // the whole envelope moves, listed or not
  const std::vector<std::pair<double, double> > before = Positions();
  uint64 model = seed;
  std::vector<double> expected;
  for (const auto& [x, y] : before) {
    (void)x;
    expected.push_back(y);
  }
  for (int i : {0, 2, 4}) {
    const double step = std::ldexp(1.0, -31) + std::ldexp(1.0, -63);
    expected[size_t(i)] += 2.0 * 0.1 * (double(ModelDraw(model)) * step - 1.0);
    expected[size_t(i)] = std::max(-1.0, std::min(1.0, expected[size_t(i)]));
  }
  ZGlobalRand::Global = seed;
  Press("Randomize");
  // Three draws, no more: the Y-fixed points took none.
  EXPECT_EQ(ZGlobalRand::Global.load(), model);
  ExpectNotified(2);  // the repair counts too
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Envelope().GetItem(i).x, before[size_t(i)].first);
    EXPECT_DOUBLE_EQ(Envelope().GetItem(i).y, expected[size_t(i)]);
    EXPECT_LE(std::fabs(Envelope().GetItem(i).y - before[size_t(i)].second), 0.2);
  }
  EXPECT_EQ(Envelope().GetItem(0).y, 1.0);
  EXPECT_EQ(Envelope().GetItem(1).y, 0.0);
  EXPECT_EQ(Envelope().GetItem(3).y, 0.3);
}

TEST_F(EnvelopeShapeOperations, RandomizeReadsTheLargestDrawAsZero) {
  // A draw of 0xFFFFFFFF counts as 0: a whole tenth down, not up.
  SetPoints({{0.5, 0.5, 0}});
  ListAll();
  ZGlobalRand::Global = StateBefore(0xFFFFFFFF0000ull | 0x1234u);
  Press("Randomize");
  EXPECT_NEAR(Envelope().GetItem(0).y, 0.4, 1e-15);
}

TEST_F(EnvelopeShapeOperations, MirrorXTurnsTheListedPointsAndTradesFixedEnds) {
  // Every point listed; the X-fixed ends keep their place but trade values.
  SetPoints({{0, 0.2, ZEnvelopeItem::FixedX}, {0.3, 0.5, 0}, {0.6, 0.9, 0}, {1, 0.7, ZEnvelopeItem::FixedX}});
  ListAll();
  Press("Mirror X");
  ExpectNotified(2);
  ExpectPositions({{0, 0.7}, {0.4, 0.9}, {0.7, 0.5}, {1, 0.2}});
  // The list was rebuilt from the (empty) selection: all points, in order.
  ASSERT_EQ(Listed.GetCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Listed[i], &Envelope().GetItem(i));

  // Two inner points of a wider range: only they turn, the ends keep their values.
  Envelope().MinX = -2;
  Envelope().MaxX = 2;
  SetPoints({{-2, 0.1, ZEnvelopeItem::FixedX}, {-1.5, 0.2, 0}, {0.5, 0.3, 0}, {2, 0.4, ZEnvelopeItem::FixedX}});
  List({1, 2});
  Press("Mirror X");
  ExpectPositions({{-2, 0.1}, {-0.5, 0.3}, {1.5, 0.2}, {2, 0.4}});
  // A list of one fixed point: nothing to trade with.
  List({3});
  Press("Mirror X");
  ExpectPositions({{-2, 0.1}, {-0.5, 0.3}, {1.5, 0.2}, {2, 0.4}});
}

TEST_F(EnvelopeShapeOperations, MirrorYTwiceRestoresEveryValue) {
  Envelope().MinY = -1;
  Envelope().MaxY = 3;
  SetPoints({{0, -1, 0}, {0.2, 0.37, 0}, {0.5, 2.9, ZEnvelopeItem::FixedY}, {0.8, 1.1, 0}, {1, 0.25, 0}});
  ListAll();
  const std::vector<std::pair<double, double> > before = Positions();
  Press("Mirror Y");
  ExpectNotified(1);
  ExpectPositions({{0, 3}, {0.2, 1.63}, {0.5, 2.9}, {0.8, 0.9}, {1, 1.75}});
  EXPECT_EQ(Envelope().FastCopy[1].y, Envelope().GetItem(1).y);
  Press("Mirror Y");
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Envelope().GetItem(i).x, before[size_t(i)].first);
    EXPECT_NEAR(Envelope().GetItem(i).y, before[size_t(i)].second, 1e-15);
  }
}

TEST_F(EnvelopeShapeOperations, ALockThatCannotBeTakenChangesNothing) {
  SetPoints({{0, 0.1, 0}, {0.1, 0.2, 0}, {0.2, 0.3, 0}, {0.9, 0.4, 0}});
  ListAll();
  ZEnvelopeGraphMenu menu(Editor, Graph, ZVector2DT<int>(5, 5), Listed, 1);
  ZRefusingSynchronizer refusing;
  Envelope().Synchronizer = &refusing;
  Reports.clear();
  ZSetFatalExceptionHookForTesting([](const ZStringT<60>& text) { Reports.push_back(ZSTMLNarrow(text)); });
  const std::vector<std::pair<double, double> > before = Positions();
  const int32 counter = Envelope().ChangeCounter;
  const uint64 state = ZGlobalRand::Global.load();
  ZOnNotifyParams params(&menu);
  for (auto handler : {&ZEnvelopeGraphMenu::OnDistribute, &ZEnvelopeGraphMenu::OnRandomize,
                       &ZEnvelopeGraphMenu::OnInvertX, &ZEnvelopeGraphMenu::OnInvertY})
    (menu.*handler)(params);
  ZSetFatalExceptionHookForTesting(nullptr);
  Envelope().Synchronizer = &Lock;
  EXPECT_EQ(Positions(), before);
  EXPECT_EQ(Envelope().ChangeCounter, counter);
  EXPECT_EQ(ZGlobalRand::Global.load(), state);
  EXPECT_TRUE(Log.Indexes.empty());
  EXPECT_TRUE(Reports.empty());
}

}  // namespace
}  // namespace ZEnvelopeGraphMenuShapesTests
