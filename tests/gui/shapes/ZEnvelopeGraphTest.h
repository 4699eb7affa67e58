#pragma once
// An envelope graph in a plain 200 x 100 graph editor of a headless window,
// with helpers to inject gestures (positions in editor pixels) and to
// record the envelope's item events.
#include <gtest/gtest.h>

#include <vector>

#include "core/ZLock.h"
#include "dsp/ZEnvelope.h"
#include "gui/ZControl.h"
#include "gui/ZSystemEventParams.h"
#include "gui/shapes/ZEnvelopeGraph.h"
#include "support/ZGraphEditorTest.h"

// Counts the lock's entries by mode and checks that every change of the
// points happened under an exclusive entry.
class ZRecordingSynchronizer : public ZSynchronizer {
public:
  bool Enter(bool wait, int mode, bool spin) override {
    if (!Inner.Enter(wait, mode, spin)) return false;
    if (mode == 0) {
      ++Shared;
      ++SharedDepth;
    } else {
      ++Exclusive;
      ++ExclusiveDepth;
    }
    return true;
  }
  void Exit(int mode) override {
    if (mode == 0)
      --SharedDepth;
    else
      --ExclusiveDepth;
    Inner.Exit(mode);
  }
  bool HeldExclusive() const { return ExclusiveDepth > 0; }

  ZRWLock Inner;
  int Shared = 0, Exclusive = 0;
  int SharedDepth = 0, ExclusiveDepth = 0;
};

struct ZItemEventLog : ZEventTarget {
  void OnItem(ZOnItemParams<int>& params) {
    Indexes.push_back(params.Item);
    if (Synchronizer) HeldDuringEvent = HeldDuringEvent || Synchronizer->HeldExclusive();
  }
  std::vector<int> Indexes;
  ZRecordingSynchronizer* Synchronizer = nullptr;
  bool HeldDuringEvent = false;
};

class ZEnvelopeGraphFixture : public ::testing::Test {
public:
  ZEnvelopeGraphFixture() : Editor(W.Attach(Window)) {
    Editor.AddGraph(Graph, 1);
    Editor.ActualiseState();
    Envelope().OnItemChanged.Add(&Log, &ZItemEventLog::OnItem);
  }

  ZEnvelope& Envelope() { return *Graph.GetEnvelope(); }
  // Replaces the points; each pair is (x, y) with default settings.
  void SetPoints(std::initializer_list<std::pair<double, double> > points) {
    ZLockerT<1> lock(Envelope().Synchronizer, true, 1);
    Envelope().DeleteAll();
    for (const auto& p : points) Envelope().AddItem(new ZEnvelopeItem(p.first, p.second, 0));
    Envelope().RepairFull();
  }
  // Pixel of an envelope position (truncated as the hit tests do).
  ZVector2DT<int> PixelOf(double x, double y) {
    return ZVector2DT<int>(int(Graph.XToPixel(x)), int(Graph.YToPixel(y)));
  }
  ZVector2DT<int> PixelOfPoint(int i) { return PixelOf(Envelope().GetItem(i).x, Envelope().GetItem(i).y); }

  int Send(int32 type, ZVector2DT<int> p, uint8 flags = 0, int contact = 0, int32 key = 0, int32 wheel = 0) {
    ZSystemEventParams e;
    e.type = type;
    e.position = p + Editor.TotalPos;
    e.flags = flags;
    e.pointerDevice = contact;
    e.key = key;
    e.wheelDelta = wheel;
    return Graph.Event(Editor, e);
  }
  // Press, moves through the points, release, all with the left button.
  void Drag(ZVector2DT<int> from, std::initializer_list<ZVector2DT<int> > through, uint8 modifiers = 0) {
    Send(ZSystemEventParams::LeftButtonDown, from, uint8(modifiers | ZSystemEventParams::ButtonLeft));
    ZVector2DT<int> last = from;
    for (const auto& p : through) {
      Send(ZSystemEventParams::MouseMove, p, uint8(modifiers | ZSystemEventParams::ButtonLeft));
      last = p;
    }
    Send(ZSystemEventParams::LeftButtonUp, last, modifiers);
  }
  int Selected() { return Envelope().GetSelectedCount(); }

  ZGraphEditorTestWindow W;
  ZControl Window{W.Module.GetRootControl(), ZStringT<60>("W")};
  ZGraphEditor& Editor;
  ZEnvelopeGraph Graph;
  ZItemEventLog Log;
};
