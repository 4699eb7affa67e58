#pragma once
// ZEnvelopeEditorControl: the graph editor of one envelope, embedded in a
// window. For now the graph editor holding the envelope it edits (given,
// or its own); the envelope graph, its painting and editing come with the
// graph and envelope editors. ZEnvelopeEditorControlEnabled is what
// definitions make. User-interface thread.
//
// The editor makes, deletes and sets its own envelope through
// ZEnvelopeEditorHooks, which this library installs at start-up with its
// definition creators. Without them the editor has no envelope of its own.
#include "gui/graphs/ZGraphEditor.h"

class ZEnvelope;

struct ZEnvelopeEditorHooks {
  static inline ZEnvelope* (*MakeEnvelope)() = nullptr;
  static inline void (*DeleteEnvelope)(ZEnvelope* envelope) = nullptr;
  // Replaces the points by the straight line from (MinX, yStart) to
  // (MaxX, yEnd).
  static inline void (*AddEnvelopePoints)(ZEnvelope& envelope, double yStart, double yEnd) = nullptr;
};

class ZEnvelopeEditorControl : public ZGraphEditor {
public:
  // Edits envelope (borrowed; it outlives the editor) or, when null, an
  // envelope of its own. The two numbers are kept as given.
  ZEnvelopeEditorControl(ZControl& parent, const ZStringT<60>& id, ZEnvelope* envelope, int first, int second);
  ~ZEnvelopeEditorControl() override;

  // The envelope edited; null only without the hooks.
  ZEnvelope* GetEnvelope() const { return Envelope; }
  // The envelope becomes the straight line from yStart to yEnd (nothing
  // without an envelope).
  void AddEnvelopePoints(double yStart, double yEnd);

  int ConstructionOptions[2];

private:
  ZEnvelope* Envelope;
  bool OwnsEnvelope;
};

class ZEnvelopeEditorControlEnabled : public ZEnvelopeEditorControl {
public:
  using ZEnvelopeEditorControl::ZEnvelopeEditorControl;
};
