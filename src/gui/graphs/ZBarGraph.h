#pragma once

// A graph of one bar per value, over a base that holds the values and the
// graph's state. The bases differ in what a bar means and how it is edited
// (harmonic magnitudes and phases, sequencer steps), so every use is an
// explicit specialisation written beside its base; this is the one name they
// all specialise.
template <class Base>
class ZBarGraph;
