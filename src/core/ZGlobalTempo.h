#pragma once
// The host tempo (beats per minute) of the plug-in that processed last, for
// code below the plug-in layers (the value editors read it). Every
// processed block stores it; 120 until then, negative when the host gives
// none. Any thread; never waits.
#include <atomic>

inline std::atomic<double> ZGlobalTempo{120.0};
