/*
 * Checks an envelope in three stages: editing its points, turning them into a curve that can be
 * evaluated, and writing them to and from an XML item. A ZEnvelope holds points and a
 * ChangeCounter; a ZEnvelopeComputer builds segments from them and compares that counter on
 * Initialize to decide whether its segments are still good. Edits made directly on a point
 * therefore need RepairFull, or a forced Initialize, before a computer shows them. The
 * single-value look-up Get serves as the reference for the cached and block forms, and Store
 * carries points both ways, depending on the mode of the store.
 */
#include "dsp/ZEnvelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <thread>
#include <climits>
#include <limits>
#include <cmath>
#include <random>
#include <vector>

#include "core/ZException.h"
#include "core/ZLock.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "support/ZStringTest.h"

namespace {

// Returns a heap object that the tests hand straight to AddItem and never delete themselves. The
// type, c and flags set here shape the segment that starts at this point, not the one that ends at
// it.
ZEnvelopeItem* Point(double x, double y, double c = 0, uint32 type = 1, uint8 flags = ZEnvelopeItem::DefaultFlags) {
  ZEnvelopeItem* p = new ZEnvelopeItem(x, y, c);
  p->type = type;
  p->flags = flags;
  return p;
}

// --- The envelope ----------------------------------------------------------------------

TEST(ZEnvelope, AddEnvelopePointsMakesAFixedLineAndCountsTwoChanges) {
  ZEnvelope e;
  e.AddItem(Point(0.3, 0.3));
  // Read after AddItem, so that only the steps made by AddEnvelopePoints are counted.
  const int32 before = e.ChangeCounter;
  e.AddEnvelopePoints(0.2, 0.8);
  ASSERT_EQ(e.GetCount(), 2);
  EXPECT_EQ(e.GetItem(0).x, 0.0);
  EXPECT_EQ(e.GetItem(0).y, 0.2);
  EXPECT_EQ(e.GetItem(1).x, 1.0);
  EXPECT_EQ(e.GetItem(1).y, 0.8);
  for (int i = 0; i < 2; ++i) {
    // Bit 0x01 is the fixed mark, the only difference between 0x8D and the 0x8C of a free point.
    EXPECT_EQ(e.GetItem(i).flags, 0x8D);
    EXPECT_EQ(e.GetItem(i).type, 1u);
    EXPECT_EQ(e.FastCopy[i].y, e.GetItem(i).y);
  }
  // Two bumps: from 5 the counter goes to 7, while from below -1 the first bump lands on 0 and the
  // second on 1. The sum is taken in uint32 because signed overflow is undefined.
  EXPECT_EQ(e.ChangeCounter, before < -1 ? 1 : int32(uint32(before) + 2u));
}

// A computer stores -1 in CachedCounter when it holds no valid build. An envelope counter that
// reached -1 would match that mark and the rebuild would be skipped.
TEST(ZEnvelope, BumpNeverReachesMinusOne) {
  ZEnvelope e;
  // Negative values step to 0 instead of counting up towards -1, and INT_MAX wraps to INT_MIN
  // rather than stopping.
  const struct {
    int32 from, to;
  } cases[] = {{-2, 0}, {INT_MIN, 0}, {INT_MAX, INT_MIN}, {-1, 0}, {5, 6}};
  for (const auto& c : cases) {
    e.ChangeCounter = c.from;
    e.BumpChangeCounter();
    EXPECT_EQ(e.ChangeCounter, c.to) << c.from;
  }
  // Across the wrap: INT_MAX, then INT_MIN, then 0, so the negative range is left after a single
  // step.
  e.ChangeCounter = INT_MAX;
  e.BumpChangeCounter();
  e.BumpChangeCounter();
  EXPECT_EQ(e.ChangeCounter, 0);
}

TEST(ZEnvelope, RepairClampsAndRestoresOrder) {
  // A point left of its predecessor is pulled up to the predecessor's x. If the predecessor
  // carries 0x01 (0x8D) or 0x40 (0xCC), the point goes 1e-10 further, so that the two never share
  // an x: 0.5 and 0.4 become 0.5 and 0.5 + 1e-10. Values outside the range go to its ends, as -1
  // and 3 become 0 and 1.
  const struct {
    std::vector<double> x;
    std::vector<uint8> flags;
    std::vector<double> expected;
  } cases[] = {
      {{0.5, 0.3}, {0x8C, 0x8C}, {0.5, 0.5}},
      {{0.5, 0.4}, {0x8D, 0x8C}, {0.5, 0.5 + 1e-10}},
      {{0.2, 0.6, 0.4}, {0x8C, 0x8D, 0x8C}, {0.2, 0.6, 0.6 + 1e-10}},
      {{-1, 3}, {0x8C, 0x8C}, {0, 1}},
      {{0.7, 0.5}, {0xCC, 0x8C}, {0.7, 0.7 + 1e-10}},
  };
  for (const auto& c : cases) {
    ZEnvelope e;
    for (size_t i = 0; i < c.x.size(); ++i) e.AddItem(Point(c.x[i], 0.5, 0, 1, c.flags[i]));
    e.Repair();
    ASSERT_EQ(e.GetCount(), int(c.expected.size()));
    // EXPECT_DOUBLE_EQ allows only 4 units in the last place, far less than 1e-10, so the small
    // gap after a fixed point is really tested.
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_DOUBLE_EQ(e.GetItem(int(i)).x, c.expected[i]) << i;
  }
  ZEnvelope e;
  e.AddItem(Point(0.5, -3));
  e.AddItem(Point(0.6, 7));
  // Repair corrects the points but leaves the counter alone, so a computer would not notice.
  // RepairFull also moves the counter, which makes it the call to use after editing points by
  // hand.
  const int32 counter = e.ChangeCounter;
  e.Repair();
  EXPECT_EQ(e.GetItem(0).y, 0.0);
  EXPECT_EQ(e.GetItem(1).y, 1.0);
  EXPECT_EQ(e.ChangeCounter, counter);
  e.RepairFull();
  EXPECT_NE(e.ChangeCounter, counter);
}

// The y values serve as name tags here. The 0x8F point carries both 0x01 and 0x02 and must come
// before the plain point at the same x, although it was added after it.
TEST(ZEnvelope, SortPutsDoublyFixedPointsFirstAmongEquals) {
  ZEnvelope e;
  e.AddItem(Point(0.5, 0.1));
  e.AddItem(Point(0.5, 0.2, 0, 1, 0x8F));
  e.AddItem(Point(0.2, 0.3));
  e.Sort();
  EXPECT_EQ(e.GetItem(0).y, 0.3);
  EXPECT_EQ(e.GetItem(1).y, 0.2);
  EXPECT_EQ(e.GetItem(2).y, 0.1);
}

TEST(ZEnvelope, CopyAndAssignment) {
  ZEnvelope source;
  source.AddEnvelopePoints(0, 1);
  source.Assignable = 0;
  source.Settings |= ZEnvelope::ParametersExposed | ZEnvelope::StoreRanges;
  source.MaxY = 4;
  source.SnapToGridX = 1;
  ZLock lock;
  source.Synchronizer = &lock;

  ZEnvelope copy(source);
  // The copy constructor takes over everything, including the counter, so a counter alone cannot
  // tell a copy from its source; a computer has to tell the envelopes apart as well.
  EXPECT_EQ(copy.ChangeCounter, source.ChangeCounter);
  EXPECT_EQ(copy.Synchronizer, &lock);
  EXPECT_EQ(copy.Assignable, 0);
  EXPECT_EQ(copy.Settings, source.Settings);
  EXPECT_EQ(copy.MaxY, 4.0);
  ASSERT_EQ(copy.GetCount(), 2);
  // The points are duplicated, not shared, so editing one envelope leaves the other as it is.
  EXPECT_NE(&copy.GetItem(0), &source.GetItem(0));

  ZEnvelope assigned;
  // Assignment is narrower than copying: the target keeps its own Synchronizer and Assignable, and
  // of the source's Settings only the bits in 0x0E arrive.
  assigned.operator=(source);
  EXPECT_EQ(assigned.Synchronizer, nullptr);
  EXPECT_EQ(assigned.Assignable, 1);
  EXPECT_EQ(assigned.Settings, (source.Settings & 0x0E));
  EXPECT_EQ(assigned.SnapToGridX, 1);
  EXPECT_EQ(assigned.GetCount(), 2);
}

TEST(ZEnvelope, QueriesAndSelection) {
  ZEnvelope e;
  EXPECT_TRUE(e.IsUndefined(0.3));
  EXPECT_EQ(e.GetSegmentIndex(0.5), 0);
  // Bit 0x10 marks a point as selected. Three points carry it, the second together with 0x01 and
  // the third together with 0x02.
  e.AddItem(Point(0.2, 0.5, 0, 1, 0x9C));
  e.AddItem(Point(0.5, 0.5, 0, 1, 0x9D));
  e.AddItem(Point(0.8, 0.5, 0, 1, 0x9E));
  e.AddItem(Point(0.9, 0.5, 0, 1, 0x8C));
  EXPECT_TRUE(e.IsUndefined(0.5));
  EXPECT_FALSE(e.IsUndefined(0.6));
  // Left of the first point gives -1, a point's own x gives the segment it starts, and the last
  // point's x gives the number of points, here 4. Callers must therefore check the result before
  // using it as a point index.
  EXPECT_EQ(e.GetSegmentIndex(0.1), -1);
  EXPECT_EQ(e.GetSegmentIndex(0.5), 1);
  EXPECT_EQ(e.GetSegmentIndex(0.9), 4);
  EXPECT_EQ(e.GetSelectedCount(), 3);
  // Only the first selected point goes. Either fixed bit, 0x01 or 0x02, protects a point from
  // deletion, so the count falls from 4 to 3.
  e.DeleteSelection();
  ASSERT_EQ(e.GetCount(), 3);
  EXPECT_EQ(e.GetItem(0).x, 0.5);
  e.SelectAll();
  EXPECT_EQ(e.GetSelectedCount(), 3);
  e.ClearSelection();
  EXPECT_EQ(e.GetSelectedCount(), 0);
}

TEST(ZEnvelope, NormalizeYAndDuplicities) {
  ZEnvelope e;
  e.AddItem(Point(0, 0.2));
  e.AddItem(Point(0.5, 0.4));
  e.AddItem(Point(0.5, 0.4));
  e.AddItem(Point(1, 0.6));
  // The result is the number of points left, not the number removed: four points with one repeated
  // give 3.
  EXPECT_EQ(e.DeleteDuplicities(), 3);
  e.MinY = -1;
  // Stretches the span 0.2 to 0.6 over -1 to 1. The middle point sits halfway at 0.4 and so lands
  // on 0.
  e.NormalizeY(0);
  EXPECT_DOUBLE_EQ(e.GetItem(0).y, -1);
  EXPECT_DOUBLE_EQ(e.GetItem(1).y, 0);
  EXPECT_DOUBLE_EQ(e.GetItem(2).y, 1);
  e.MaxY = e.MinY = 0.25;
  e.NormalizeY(0);  // flat after: every y becomes MinY
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(e.GetItem(i).y, 0.25);
  e.NormalizeY(0);  // flat: unchanged
  EXPECT_DOUBLE_EQ(e.GetItem(0).y, 0.25);
}

TEST(ZEnvelope, IndexOutOfRange) {
  ZEnvelope e;
  try {
    e.Points.Delete(0, 0, 0);
    // Reached only if Delete did not throw; without it the test would pass silently when no
    // exception comes.
    FAIL();
  } catch (const ZException& x) {
    EXPECT_EQ(U16(x.GetMessage()), u"Index out of range.");
  }
}

// --- The computer ----------------------------------------------------------------------

double SegmentValue(uint32 type, double c, double at) {
  // One rising segment from (0, 0) to (1, 1), so the result is directly the shape function of the
  // given type and c. The second point only supplies the end level.
  ZEnvelope e;
  e.AddItem(Point(0, 0, c, type));
  e.AddItem(Point(1, 1));
  return e.Get(at);
}

TEST(ZEnvelopeComputer, CurvesHalfway) {
  // For type 0 the expected values mix x with x squared: at c 0.5 and x 0.5 that is 0.5 * 0.5 +
  // 0.5 * 0.25 = 0.375. Type 1 uses the fourth power: 0.25 + 0.5 * 0.0625 = 0.28125. For these two
  // types a negative c gives one minus the value of the positive one.
  const struct {
    uint32 type;
    double c, expected, tolerance;
  } cases[] = {
      {0, 0.5, 0.375, 1e-12},    {0, -0.5, 0.625, 1e-12},       {1, 0.5, 0.28125, 1e-12},
      {1, -0.5, 0.71875, 1e-12}, {2, 0.5, 0.0101654, 1e-7},     {2, -0.5, 0.9998346, 1e-7},
      {1, 0, 0.5, 1e-12},        {2, 0, 0.5, 1e-12},            {4, 0.5, 0.5, 1e-12},
      {5, 0.5, 0.5, 1e-12},      {3, 0, 0.5, 1e-12},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(SegmentValue(c.type, c.c, 0.5), c.expected, c.tolerance) << c.type << " " << c.c;
  // At c 1 the straight part vanishes and only the fourth power remains.
  EXPECT_NEAR(SegmentValue(1, 1, 0.25), std::pow(0.25, 4), 1e-12);
}

TEST(ZEnvelopeComputer, MultiShapes) {
  // Stairs c = 0.25: four stairs.
  const double stairs[][2] = {{0.1, 0}, {0.25, 0.25}, {0.3, 0.25}, {0.5, 0.5}, {0.8, 0.75}, {0.99, 0.75}, {1, 1}};
  // An x exactly on a step belongs to the upper stair, so 0.25 already gives 0.25. The end level 1
  // is reached only at x 1.
  for (const auto& s : stairs) EXPECT_NEAR(SegmentValue(8, 0.25, s[0]), s[1], 1e-12) << s[0];
  // A c of 0.1 is too small for more than one stair, so the start level holds up to the end.
  EXPECT_EQ(SegmentValue(8, 0.1, 0.9), 0.0);
  // Pulses start at the end level for c > 0, at the start level otherwise.
  EXPECT_EQ(SegmentValue(9, 0.25, 0.01), 1.0);
  EXPECT_EQ(SegmentValue(9, -0.25, 0.01), 0.0);
  // Sines with c < 0 start at y1 and end at y0.
  EXPECT_NEAR(SegmentValue(12, -0.25, 0), 1, 1e-12);
  // Taken just before 1, because at exactly 1 the following segment owns the x and would answer
  // with the last point's level, 1.
  EXPECT_NEAR(SegmentValue(12, -0.25, 1 - 1e-9), 0, 1e-6);
}

TEST(ZEnvelopeComputer, EmptyOnePointAndEnds) {
  ZEnvelope e;
  e.MinY = -1;
  e.MaxY = 3;
  // Without points the answer is the middle of the range: (-1 + 3) / 2 = 1.
  EXPECT_EQ(e.Get(0.5), 1.0);
  e.AddItem(Point(0.5, 0.7));
  // A single point makes a constant, and with more points the first and last levels continue
  // outwards.
  EXPECT_EQ(e.Get(-10), 0.7);
  e.AddItem(Point(0.8, 0.1));
  EXPECT_EQ(e.Get(0.1), 0.7);
  EXPECT_EQ(e.Get(0.9), 0.1);
  // A jump: the later segment owns the x.
  ZEnvelope j;
  j.AddItem(Point(0, 0));
  j.AddItem(Point(0.5, 0));
  j.AddItem(Point(0.5, 1));
  j.AddItem(Point(1, 1));
  EXPECT_EQ(j.Get(0.4999), 0.0);
  EXPECT_EQ(j.Get(0.5), 1.0);
}

// A cached look-up answers what a search from the first segment answers,
// and leaves the index at the segment that holds x (the first whose end is
// above it), whichever segment the look-up before left: steps forward and
// back, a segment's exact end, a jump, both ends and beyond, NaN.
TEST(ZEnvelopeComputer, CachedLookUpsMatchTheSearchFromAnySegment) {
  ZEnvelope e;
  e.MinY = -1;
  e.MaxY = 3;
  e.AddItem(Point(0, 0.2));
  e.AddItem(Point(0.25, 0.9));
  e.AddItem(Point(0.5, 0.1));
  e.AddItem(Point(0.5, 1.5));
  e.AddItem(Point(0.75, 0.4));
  e.AddItem(Point(1, 2));
  ZEnvelopeComputer computer(e);
  const int last = computer.GetItemCount() - 1;
  ASSERT_GE(last, 3);
  std::vector<double> xs = {0.1, 0.2, 0.3, 0.6, 0.9, 0.8, 0.4, 0.05, -1, 2, 0.5, 0.4999, 0.5, 1, 0.75, 0.7499};
  // Segment ends in rising and then falling order, so that each boundary is approached from both
  // sides.
  for (int s = 0; s <= last; ++s) xs.push_back(computer.GetItem(s).EndX());
  for (int s = last; s >= 0; --s) xs.push_back(computer.GetItem(s).EndX());
  for (int start = 0; start <= last; ++start) {
    for (double x : xs) {
      SCOPED_TRACE(testing::Message() << "from segment " << start << " to x " << x);
      // Set by hand to stand for whatever segment an earlier look-up left behind; the answer must
      // not depend on it.
      computer.SegmentIndex = start;
      const double cached = computer.GetCached(x);
      // The plain search used as reference. An x equal to a segment's end moves on to the next
      // one, and the last segment takes all that remains.
      int expected = 0;
      while (expected < last && x >= computer.GetItem(expected).EndX()) ++expected;
      EXPECT_EQ(computer.SegmentIndex, expected);
      EXPECT_EQ(cached, computer.GetItem(expected).Get(x));
      EXPECT_EQ(cached, computer.Get(x));
      EXPECT_EQ(computer.CurrentX, x);
    }
    // NaN stays where the index was.
    computer.SegmentIndex = start;
    // Every comparison with NaN is false, so neither a step forward nor a step back can be
    // triggered.
    computer.GetCached(std::nan(""));
    EXPECT_EQ(computer.SegmentIndex, start);
  }
}

// Values in place against GetCached one by one, from every segment: the
// same bits, index and last x, over graphs of straight lines only and of
// mixed shapes (a flat piece, curves, stairs), with runs that stay in a
// segment, jumps both ways, segment ends, values beyond both ends and NaN.
TEST(ZEnvelopeComputer, CachedValuesInPlaceAreTheCachedLookUpsOneByOne) {
  // Compared as bit patterns, since NaN is unequal to itself and 0.0 equals -0.0 under ordinary
  // comparison.
  const auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
  ZEnvelope lines;
  lines.AddItem(Point(0, 0.2));
  lines.AddItem(Point(0.3, 0.9));
  lines.AddItem(Point(0.6, 0.1));
  lines.AddItem(Point(1, 0.7));
  ZEnvelope mixed;
  mixed.AddItem(Point(0, 0.5));
  mixed.AddItem(Point(0.2, 0.5, 0.4, 1));
  mixed.AddItem(Point(0.4, 0.1, -0.5, 0));
  mixed.AddItem(Point(0.5, 0.8, 0.25, 8));
  mixed.AddItem(Point(0.7, 0.3, 0.5, 2));
  mixed.AddItem(Point(1, 0.9));
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> unit(-0.1, 1.1);
  for (ZEnvelope* e : {&lines, &mixed}) {
    // Two computers of the same envelope, because each look-up changes SegmentIndex and CurrentX
    // and the two ways must not disturb each other.
    ZEnvelopeComputer computer(*e), reference(*e);
    const int last = computer.GetItemCount() - 1;
    ASSERT_GE(last, 3);
    std::vector<std::vector<double>> sequences = {
        {0.01, 0.02, 0.05, 0.1, 0.15, 0.25, 0.35, 0.45, 0.55, 0.65, 0.8, 0.9, 0.95, 0.99},
        {0.99, 0.9, 0.7, 0.62, 0.61, 0.5, 0.3, 0.1, 0.0},
        {0.1, 0.1, nan, 0.12, -5, 7, 0.5, nan, nan, 0.55, 1, 1, 0},
        {-inf, -inf, -inf, -inf, -inf, 0.3, 0.31, 0.32, 0.33, 0.34, inf, inf, inf, inf, inf, -inf, nan, inf},
        {},
        {nan}};
    std::vector<double> ends;
    for (int s = 0; s <= last; ++s) ends.push_back(computer.GetItem(s).EndX());
    // The nearest double below each end, which must still fall into the segment before the
    // boundary.
    for (int s = last; s >= 0; --s) ends.push_back(std::nextafter(computer.GetItem(s).EndX(), -1.0));
    sequences.push_back(ends);
    std::vector<double> random(200);
    for (double& x : random) x = unit(rng);
    // The first 150 values rise and give long runs inside a segment; the other 50 jump about.
    std::sort(random.begin(), random.begin() + 150);
    sequences.push_back(random);
    // Starts one below the first and one above the last segment too, so an index out of range must
    // be handled the same way by both forms.
    for (int start = -1; start <= last + 1; ++start)
      for (const std::vector<double>& xs : sequences) {
        SCOPED_TRACE(testing::Message() << "from segment " << start << ", " << xs.size() << " values");
        computer.SegmentIndex = reference.SegmentIndex = start;
        // A value recognizable as untouched: the empty sequence must leave it at 0.375.
        computer.CurrentX = reference.CurrentX = 0.375;
        std::vector<double> got = xs;
        computer.GetCachedInPlace(got.data(), int(got.size()));
        // The reference moves its own index and last x along with each value, so the state checks
        // below are meaningful only after this loop is complete.
        for (size_t i = 0; i < xs.size(); ++i) ASSERT_EQ(bits(got[i]), bits(reference.GetCached(xs[i]))) << i;
        EXPECT_EQ(computer.SegmentIndex, reference.SegmentIndex);
        EXPECT_EQ(bits(computer.CurrentX), bits(reference.CurrentX));
      }
  }
  // No segments: every value 0, the last x kept, as one by one.
  ZEnvelopeComputer empty;
  empty.CurrentX = 0.25;
  double xs[3] = {0.1, 0.5, nan};
  empty.GetCachedInPlace(xs, 3);
  for (double x : xs) EXPECT_EQ(bits(x), bits(0.0));
  EXPECT_EQ(empty.CurrentX, 0.25);
}

TEST(ZEnvelopeComputer, RebuildsOnlyWhenTheEnvelopeChanged) {
  ZEnvelope e;
  e.AddEnvelopePoints(0, 1);
  ZEnvelopeComputer computer(e);
  // False means that nothing was rebuilt: same envelope, same counter.
  EXPECT_FALSE(computer.Initialize(e, 0, 0));
  e.GetItem(1).y = 0.5;
  e.RepairFull();
  EXPECT_TRUE(computer.Initialize(e, 0, 0));
  EXPECT_DOUBLE_EQ(computer.Get(1), 0.5);
  // The last argument forces a rebuild although nothing has changed.
  EXPECT_TRUE(computer.Initialize(e, 0, 1));
  ZEnvelope other(e);
  // The copy has the same counter as its source, so the rebuild here shows that the envelope's
  // identity counts too.
  EXPECT_TRUE(computer.Initialize(other, 0, 0));
  e.ChangeCounter = 0;
  EXPECT_TRUE(computer.Initialize(e, 0, 0));
}

// The audio thread's form: a busy lock or an envelope beyond the reserved
// storage keeps the shape the computer holds.
TEST(ZEnvelopeComputer, TryInitializeKeepsTheLastShapeWhenBusyOrTooLarge) {
  ZLock lock;
  ZEnvelope e;
  e.Synchronizer = &lock;
  e.AddEnvelopePoints(0, 1);
  ZEnvelopeComputer computer;
  computer.Reserve(4);
  ASSERT_TRUE(computer.TryInitialize(e, 0));
  EXPECT_DOUBLE_EQ(computer.Get(1), 1);

  e.GetItem(1).y = 0.5;
  e.RepairFull();
  // Handshake between the threads: 1 says that the lock is held, 2 asks the holder to release it.
  std::atomic<int> stage{0};
  std::thread holder([&] {
    lock.Enter(true, 1, false);
    stage = 1;
    while (stage.load() != 2) std::this_thread::yield();
    lock.Exit(1);
  });
  while (stage.load() != 1) std::this_thread::yield();
  // EXPECT rather than ASSERT while the holder runs: an ASSERT would return early and destroy a
  // joinable thread, which terminates the program.
  EXPECT_FALSE(computer.TryInitialize(e, 0));
  EXPECT_DOUBLE_EQ(computer.Get(1), 1);
  stage = 2;
  // Joining guarantees that the lock has been released before the next try.
  holder.join();
  EXPECT_TRUE(computer.TryInitialize(e, 0));
  EXPECT_DOUBLE_EQ(computer.Get(1), 0.5);

  e.DeleteAll();
  // Ten points, more than the storage reserved for 4 can take.
  for (int i = 0; i <= 9; ++i) e.AddItem(Point(i / 9.0, 0.9));
  e.RepairFull();
  EXPECT_FALSE(computer.TryInitialize(e, 0));
  // Still the old line from 0 to 0.5, whose value halfway is 0.25; the new points would give 0.9.
  EXPECT_DOUBLE_EQ(computer.Get(0.5), 0.25);
  computer.Reserve(16);
  EXPECT_TRUE(computer.TryInitialize(e, 0));
  EXPECT_DOUBLE_EQ(computer.Get(0.5), 0.9);
}

TEST(ZEnvelopeComputer, UnknownTypeThrowsAndTheNextInitializeRebuilds) {
  ZEnvelope e;
  // With a range of 0 to 2 the fallback after the failure is the middle, 1.0, which cannot be
  // mistaken for the 0.5 of a straight line between the two points.
  e.MaxY = 2;
  e.AddItem(Point(0, 0, 0.5, 13));
  e.AddItem(Point(1, 1));
  ZEnvelopeComputer computer;
  try {
    computer.Initialize(e, 0, 0);
    FAIL();
  } catch (const ZException& x) {
    EXPECT_EQ(U16(x.GetMessage()), u"Invalid control point type.");
    EXPECT_EQ(x.GetCode(), 0);
  }
  EXPECT_EQ(computer.CachedCounter, -1);
  EXPECT_EQ(computer.Get(0.5), 1.0);
  // No RepairFull is needed here: the failed build left CachedCounter at -1, which matches no
  // envelope, so the next Initialize builds again.
  e.GetItem(0).type = 1;
  EXPECT_TRUE(computer.Initialize(e, 0, 0));
  EXPECT_NEAR(computer.Get(0.5), 0.28125, 1e-12);
  // A straight or flat segment of an unknown type is no error.
  e.GetItem(0).type = 13;
  e.GetItem(0).c = 0;
  // Forced, because type and c were changed without moving the counter.
  EXPECT_TRUE(computer.Initialize(e, 0, 1));
}

TEST(ZEnvelopeComputer, SmoothCurvesMeetFlatAndZeroTail) {
  ZEnvelope e;
  e.AddItem(Point(0, 0, 0, 6));
  e.AddItem(Point(0.5, 1, 0, 6));
  e.AddItem(Point(1, 0));
  ZEnvelopeComputer computer(e);
  // Item 0 covers the part before the first point, so items 1 and 2 are the segments that meet at
  // the peak at 0.5. Both slopes must be zero there for the curve to pass through without a kink.
  EXPECT_NEAR(computer.GetItem(1).GetDerivativeLeft(0.5), 0, 1e-9);
  EXPECT_NEAR(computer.GetItem(2).GetDerivativeRight(0.5), 0, 1e-9);
  EXPECT_NEAR(computer.Get(0.5), 1, 1e-12);
  EXPECT_EQ(computer.ZeroTailX, 1.0);

  ZEnvelope tail;
  tail.AddItem(Point(0, 1));
  tail.AddItem(Point(0.5, 0));
  tail.AddItem(Point(1, 0));
  ZEnvelopeComputer t(tail);
  // The x from which the curve stays at zero. The points at 0.5 and 1 are both 0, so the tail
  // begins at the earlier one.
  EXPECT_EQ(t.ZeroTailX, 0.5);
  tail.GetItem(1).SmoothX1 = 0.5;
  tail.RepairFull();
  t.Initialize(tail, 0, 0);
  // Rounding the corner lifts the curve off zero for a further 0.125, a quarter of the segment's
  // width of 0.5, so the tail begins later.
  EXPECT_DOUBLE_EQ(t.ZeroTailX, 0.625);
  // The corner is rounded: below the straight lines' meeting point.
  EXPECT_GT(t.Get(0.5), 0.0);
  EXPECT_LT(t.Get(0.5), 0.25);
}

// Typed or loaded values outside a field's range are kept inside it before
// the curve is built.
TEST(ZEnvelopeComputer, OutOfRangePointValuesAreKeptInRange) {
  ZEnvelope e;
  e.AddItem(Point(0, 0, 5, 8));
  e.AddItem(Point(1, 5));
  e.GetItem(0).SmoothX1 = -0.05;
  ZEnvelopeComputer computer(e);
  // c 5 counts as 1: 64 stairs up to the range's top.
  EXPECT_NEAR(computer.Get(0.999), 63.0 / 64.0, 1e-12);
  EXPECT_EQ(computer.Get(2), 1.0);
  // Two points give three segments: one before, one between and one after them.
  EXPECT_EQ(computer.GetItemCount(), 3);
}

// Fast copies of all curve types evaluated in blocks agree with the items'
// own values.
TEST(ZEnvelopeComputer, BlockFormsAgreeWithSingleValues) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  // With 13 types and 26 rounds each type appears at each point twice, once with an even and once
  // with an odd round, so both smoothing types are met.
  for (int round = 0; round < 26; ++round) {
    ZEnvelope e;
    e.MaxX = 4;
    const int n = 6;
    for (int i = 0; i < n; ++i) {
      // The points lie 0.8 apart and the inner ones move by less than 0.3, so their order is kept
      // and the ends stay at 0 and 4.
      ZEnvelopeItem* p = Point(4.0 * i / (n - 1) + (i > 0 && i < n - 1 ? unit(random) * 0.3 : 0), unit(random),
                               unit(random) * 2 - 1, uint32((round + i) % 13));
      p->cx = unit(random) * 2 - 1;
      p->SmoothX1 = round % 3 == 0 ? 0 : unit(random);
      p->smoothingType = round % 2;
      e.AddItem(p);
    }
    e.Settings |= ZEnvelope::ParametersExposed;
    e.RepairFull();
    ZEnvelopeComputer computer(e);
    // The sweep is evaluated in calls of run samples each (1 .. 11), so
    // the kernels' short tails and every cut between segments are met.
    for (int run = 1; run <= 11; ++run) {
      const int count = 400 + run;
      // The sweep runs from -0.2 to 4.2, past both ends of the envelope.
      const double dx = 4.4 / count;
      std::vector<float> block(count), byIndex(count), positions(count);
      for (int i = 0; i < count; ++i) positions[i] = float(-0.2 + i * dx);
      for (int i = 0; i < count; i += run) {
        const int n = std::min(run, count - i);
        computer.GetIncreasing(block.data() + i, -0.2 + i * dx, dx, n);
        computer.GetByIndices(byIndex.data() + i, positions.data() + i, n);
      }
      for (int i = 0; i < count; ++i) {
        const double x = -0.2 + i * dx;
        const double expected = computer.Get(x);
        // Positions next to a segment end or a step may fall on either side.
        const double near = computer.Get(x - 1e-5), far = computer.Get(x + 1e-5);
        // The tolerance grows with the local change of the curve: tiny on smooth parts, as wide as
        // the jump beside a step, where rounding to float can put a position on the other side.
        const double spread = std::fabs(near - expected) + std::fabs(far - expected) + 2e-5;
        EXPECT_NEAR(block[i], expected, spread) << round << " " << run << " " << i;
        const double expectedF = computer.Get(positions[i]);
        EXPECT_NEAR(byIndex[i], expectedF, spread) << round << " " << run << " " << i;
      }
      computer.GetIncreasing(block.data(), -0.2, dx, count);
      // CurrentX ends one step past the last sample, which is where a following block would begin.
      EXPECT_DOUBLE_EQ(computer.CurrentX, -0.2 + count * dx);
    }
  }
}

// Positions in any order, at segment ends and outside the range.
TEST(ZEnvelopeComputer, ByIndicesInAnyOrder) {
  ZEnvelope e;
  e.AddItem(Point(0, 0, 0.5, 0));
  e.AddItem(Point(0.25, 1, 0.25, 8));
  e.AddItem(Point(0.5, 0.2, 0.3, 12));
  e.AddItem(Point(1, 0.6));
  ZEnvelopeComputer computer(e);
  std::mt19937 random(3);
  std::uniform_real_distribution<float> spread(-0.5f, 1.5f);
  std::vector<float> positions(1000), out(1000);
  // Every seventh position is a segment end; among the others, stretches close to 0.3 stay in one
  // segment and the rest jump at random, also outside the range.
  for (size_t i = 0; i < positions.size(); ++i)
    positions[i] = i % 7 == 0 ? float(computer.GetItem(int(i / 7) % computer.GetItemCount()).EndX())
                 : i % 50 < 30 ? 0.3f + 0.0001f * float(i % 50) : spread(random);
  // The result for NaN itself is left open, but it must not spoil the values around it.
  positions[5] = std::numeric_limits<float>::quiet_NaN();
  computer.GetByIndices(out.data(), positions.data(), int(positions.size()));
  for (size_t i = 0; i < positions.size(); ++i) {
    if (i == 5) continue;
    EXPECT_NEAR(out[i], computer.Get(positions[i]), 2e-6) << i << " " << positions[i];
  }
}

// --- The document form -----------------------------------------------------------------

struct Document {
  ZXmlItem Root{ZStringT<60>("Root")};
  // Repeated calls give the same item, so what Save writes can be read back through Child.
  ZXmlItem& Child() { return Root.GetSubItem(ZStringT<60>("Env")); }
};

// The envelope is not const because saving can change it: points with locked sides have their
// SmoothX2 aligned first.
void Save(ZEnvelope& e, ZXmlItem& item) {
  ZXmlStore store(item, ZXmlStore::Saving);
  e.Store(store, 0);
}
void Load(ZEnvelope& e, ZXmlItem& item, char repair = 1) {
  ZXmlStore store(item, 0);
  e.Store(store, repair);
}

TEST(ZEnvelopeStore, CompactLine) {
  // The code counts both levels in steps of one half, y0 plus four times y1: for 1 and 0.5 that is
  // 2 + 4 * 1 = 6.
  const struct {
    double y0, y1;
    int code;
  } cases[] = {{0, 1, 8}, {1, 0.5, 6}, {0.5, 0, 1}, {0, 0, 0}};
  for (const auto& c : cases) {
    ZEnvelope e;
    e.AddEnvelopePoints(c.y0, c.y1);
    Document d;
    Save(e, d.Child());
    EXPECT_EQ(d.Child().GetAttributes().GetCount(), 1);
    EXPECT_EQ(d.Child().GetChildren().GetCount(), 0);
    ASSERT_TRUE(d.Child().HasAttribute("ENVPRESET"));
    EXPECT_EQ(d.Child().GetAttribute().GetInt32(), c.code);
    ZEnvelope loaded;
    // Set beforehand to show that loading the compact form resets it.
    loaded.SnapToGridX = 1;
    Load(loaded, d.Child());
    ASSERT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ(loaded.GetItem(0).y, c.y0);
    EXPECT_EQ(loaded.GetItem(1).y, c.y1);
    EXPECT_EQ(loaded.GetItem(1).flags, 0x8D);
    EXPECT_EQ(loaded.SnapToGridX, 0);
  }
  ZEnvelope snapped;
  snapped.AddEnvelopePoints(1, 0.5);
  // The compact form has no room for the grid setting, so the points must be written out as
  // children.
  snapped.SnapToGridX = 1;
  Document d;
  Save(snapped, d.Child());
  EXPECT_FALSE(d.Child().HasAttribute("ENVPRESET"));
  EXPECT_EQ(d.Child().GetChildren().GetCount(), 2);
}

TEST(ZEnvelopeStore, PointKeysLoad) {
  // Without a flag key a loaded point gets 0x0C. "Flags" 1 becomes 0x81, while "FlagsB" is taken
  // as it stands. A c without a type selects type 2; -3 is raised to -1, 2.5 passes unchanged, and
  // NaN is dropped, leaving type 1 and c 0. Type names ignore case, and an unknown name leaves
  // type 1.
  const struct {
    const char* key;
    ZVariant value;
    uint8 flags;
    uint32 type;
    double c;
  } cases[] = {
      {"fixed", ZVariant(1), 0x0D, 1, 0},         {"Flags", ZVariant(1), 0x81, 1, 0},
      {"other", ZVariant(1), 0x0C, 1, 0},         {"c", ZVariant(-3.0), 0x0C, 2, -1},
      {"c", ZVariant(2.5), 0x0C, 2, 2.5},         {"c", ZVariant(std::nan("")), 0x0C, 1, 0},
      {"Type", ZVariant("sTaIrS"), 0x0C, 8, 0},   {"Type", ZVariant("Nonsense"), 0x0C, 1, 0},
      {"FlagsB", ZVariant(char(0x41)), 0x41, 1, 0},
  };
  for (const auto& c : cases) {
    ZXmlItem item(ZStringT<60>("Point"));
    item.SetAttribute("x", ZVariant(0.25));
    item.SetAttribute(ZStringT<60>(c.key), c.value);
    ZEnvelopeItem p;
    ZXmlStore store(item, 0);
    p.Store(store);
    EXPECT_EQ(p.flags, c.flags) << c.key;
    EXPECT_EQ(p.type, c.type) << c.key;
    EXPECT_EQ(p.c, c.c) << c.key;
    EXPECT_EQ(p.x, 0.25);
    EXPECT_EQ(p.smoothingType, 0);
  }
}

TEST(ZEnvelopeStore, RoundTripAndPresetRescale) {
  ZEnvelope e;
  e.AddItem(Point(0, 0.5, 0.5, 0));
  e.AddItem(Point(1, 1, 0.5, 2));
  // 0x88 lacks bit 0x04, the side lock, so this point may keep different values in SmoothX1 and
  // SmoothX2.
  e.AddItem(Point(2, 2, 0, 1, 0x88));
  e.GetItem(0).SmoothX1 = 0.3;
  e.GetItem(0).SmoothX2 = 0.9;
  e.GetItem(2).SmoothX1 = 0.2;
  e.GetItem(2).SmoothX2 = 0.4;
  e.GetItem(2).smoothingType = 1;
  e.Assignable = 0;
  Document d;
  Save(e, d.Child());
  EXPECT_EQ(e.GetItem(0).SmoothX2, 0.3);  // LockSides: saving aligns the sides
  ZXmlItem* first = d.Child().GetChildren().GetFirst();
  EXPECT_TRUE(first->HasAttribute("Type"));
  EXPECT_FALSE(first->HasAttribute("SmoothX2"));

  ZEnvelope plain;
  // Loaded without repair, since repairing would pull the x and y of 2 back into the default range
  // of 0 to 1.
  Load(plain, d.Child(), 0);
  ASSERT_EQ(plain.GetCount(), 3);
  EXPECT_EQ(plain.Assignable, 0);
  EXPECT_EQ(plain.GetItem(0).type, 0u);
  EXPECT_EQ(plain.GetItem(1).type, 2u);
  EXPECT_EQ(plain.GetItem(2).SmoothX2, 0.4);
  EXPECT_EQ(plain.GetItem(2).smoothingType, 1);
  EXPECT_EQ(plain.GetItem(2).x, 2.0);

  // In a preset document the points come from the stored ranges 0 .. 2.
  d.Child().SetAttribute("maxx", ZVariant(2.0));
  d.Child().SetAttribute("maxy", ZVariant(2.0));
  // This flag on the root marks the document as a preset. Loading then maps the stored range onto
  // the envelope's own: x 1 of 0 to 2 becomes 0.5, and 2 becomes 1.
  d.Root.SetFlags(1);
  ZEnvelope preset;
  Load(preset, d.Child(), 0);
  ASSERT_EQ(preset.GetCount(), 3);
  EXPECT_EQ(preset.GetItem(1).x, 0.5);
  EXPECT_EQ(preset.GetItem(1).y, 0.5);
  EXPECT_EQ(preset.GetItem(2).x, 1.0);
  // A stored range of no width leaves that axis.
  d.Child().SetAttribute("maxy", ZVariant(0.0));
  // With maxy 0 the division by the range's width is impossible, so y keeps its stored value 1.
  Load(preset, d.Child(), 0);
  EXPECT_EQ(preset.GetItem(1).y, 1.0);
}

TEST(ZEnvelopeStore, CurvatureStrings) {
  // The counts match 64 * c * c rounded to a whole number of at least one: 0.25 gives 4, 0.3 gives
  // 5.76 and so 6, 0.1 gives 0.64 and so 1. Type 3 shows cx before c, and type 6 has no text.
  const struct {
    uint32 type;
    double c, cx;
    uint8 flags;
    const char16_t* text;
  } cases[] = {
      {8, 0.25, 0, 0x8C, u"4 stairs"},   {8, 0.1, 0, 0x8C, u"1 stair"},   {1, 0.25, 0, 0x8C, u"25%"},
      {2, -0.4, 0, 0x8C, u"-40%"},       {3, 0.3, -0.5, 0x8C, u"-50% x 30%"}, {12, 0.25, 0, 0x8C, u"4 waves"},
      {10, 0.1, 0, 0x8C, u"1 tooth"},    {11, 0.3, 0, 0x0C, u"6 triangles"}, {6, 0.3, 0, 0x8C, u""},
      {9, 0.0, 0, 0x0C, u"1 pulse"},
  };
  for (const auto& c : cases) {
    ZEnvelopeItem p(0, 0, c.c);
    p.type = c.type;
    p.cx = c.cx;
    p.flags = c.flags;
    EXPECT_EQ(U16(p.GetCurvatureString()), c.text) << c.type << " " << c.c;
  }
}

}  // namespace
