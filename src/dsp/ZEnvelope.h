#pragma once
// Envelope model: breakpoint curves and the evaluator that cuts them into
// segments.

// Record of one segment item of the envelope evaluator. The evaluator fills it
// when it builds its segments from the envelope's points; the segment kernels
// (dsp/kernels/ZEnvelopeSegments.h) only read it. What the five shape
// parameters hold depends on the segment's shape; a field a shape does not
// read is never read.
struct ZEnvelopeComputerItemData {
  double EndX; // where the segment ends; the segment search moves on once a position reaches it
  double Param1;
  double Param2;
  double Param3;
  double Param4;
  double Param5;
};
