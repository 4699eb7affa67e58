#pragma once
// The envelope's points as plain text: one "x;y" line per point, x and y in
// fixed notation with six decimals. Reading takes the first ";" of a line
// as the separator, else the first ",", else the first tab; a line without
// any of them adds nothing. Fields read like ZStringT::GetDouble (decimal
// commas accepted, 0 for no number; a NaN also reads as 0) and are limited
// to the envelope's ranges. Only x and y travel; imported points are new
// default points.
//
// User-interface thread. The caller holds the envelope's synchronizer:
// shared for Export, exclusive for Import. Both allocate; they throw what
// the stream throws (ZException) and std::bad_alloc.
#include "core/ZString.h"

class ZControl;
class ZEnvelope;
class ZStream;

class ZEnvelopeCSV {
public:
  // Every point, in the envelope's order, as a line ending in CR LF. The
  // envelope is not changed.
  static void Export(const ZEnvelope& envelope, ZStream& stream);

  // Reads lines until the stream ends and appends a point for each line
  // with a separator; returns how many were added. With replace every
  // point is deleted first (one change). The points end as if the envelope
  // were sorted and repaired (RepairFull) after every line, skipped lines
  // included, each time followed by one more change; the change counter
  // ends there too. A stream failure half-way leaves the points read so
  // far in that same state and passes the exception on. Points away from
  // fixed ones, and points exactly on a fixed one's x (a pile the repair
  // keeps just after it), take n log n in all; only points within a few
  // tolerances of a fixed point but not on it take the per-line steps, and
  // those only while their work stays within about 16 n log2 n: past that
  // the remaining points are sorted and repaired once at the end, so any
  // input stays near n log n.
  // The work an import did, for checking that it stays near n log n:
  // Insertions counts a placed point's steps (log2 of the count) and a
  // final sort's (count times log2 of it), Repairs every point a per-line
  // sort and repair visited.
  struct Work {
    int64 Insertions = 0, Repairs = 0;
  };
  static int Import(ZEnvelope& envelope, ZStream& stream, bool replace, Work* work = nullptr);

  // Runs the file dialog of the exchange over parent ("Export a CSV file"
  // to save, "Import a CSV file" to open, with the "Replace" option whose
  // state replace receives when given); the chosen path, empty unless a
  // file was confirmed. Throws what building the dialog throws.
  static ZStringT<60> ChooseFile(ZControl& parent, char save, bool* replace);

  // The two field values of a line; false when it has no separator.
  static bool ParseLine(const ZStringT<60>& line, double& x, double& y);
};
