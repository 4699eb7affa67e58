#pragma once
// The LV2 face's port layout and its control ports, made from a plug-in's
// macro controls. The same table names the ports in the bundle's
// description (written at build time) and reads them in a running instance,
// so both always agree.
//
// Layout for C audio channels (1 or 2): audio inputs 0..C-1, audio outputs
// C..2C-1, then the atom input (time:Position), the latency output, the
// enabled (bypass) input, and one control input per macro control.
//
// Threads: ZLV2MakeControls runs on the main thread (it reads value texts,
// which allocate and wait for the macro controls' locks); the table is then
// only read. ZLV2Control::ToRatio allocates nothing and may run anywhere.
#include <string>
#include <vector>

#include "core/ZString.h"

class ZAudioPlugin;

// Fixed ports before the controls, by channel count.
struct ZLV2Layout {
  int Channels = 2;
  int AudioIn(int c) const { return c; }
  int AudioOut(int c) const { return Channels + c; }
  int Control() const { return 2 * Channels; }
  int Latency() const { return 2 * Channels + 1; }
  int Enabled() const { return 2 * Channels + 2; }
  int FirstMacro() const { return 2 * Channels + 3; }
};

struct ZLV2Control {
  // How the port's number reads: a number in Unit between Minimum and
  // Maximum (the macro's ratio is linear in it), a switch (0 or 1) or one
  // of ScalePoints' integers.
  enum Kind { Linear, Toggle, Trigger, Enumeration };
  Kind Type = Linear;
  int HostIndex = 0;
  std::string Symbol;
  std::string Name;
  std::string Comment;
  // An LV2 units URI (units:pc, units:ms, units:db, units:hz), or empty.
  std::string Unit;
  double Minimum = 0.0;
  double Maximum = 1.0;
  double Default = 0.0;
  // Enumerations: label of each integer from 0 (the host's own steps
  // otherwise; the switch labels of toggles are not listed).
  std::vector<std::string> ScalePoints;
  // Enumerations: the ratio of item i is i / Steps (the item count for a
  // control whose last item leads back to the first, else one less).
  double Steps = 1.0;

  // The macro's ratio for a port value: out-of-range values are clamped,
  // a value that is not a number gives false (not applied).
  bool ToRatio(float value, double& ratio) const;
  // The port value that stands for a ratio (clamped to 0..1).
  double FromRatio(double ratio) const;
};

// The plug-in's macro controls as ports, in macro order, with symbols
// unique and valid (lower case, '_' for anything else, a leading letter).
// Waits for the plug-in's state lock. Main thread; allocates.
std::vector<ZLV2Control> ZLV2MakeControls(ZAudioPlugin& plugin);

// The UTF-8 bytes of a text.
std::string ZLV2UTF8(const ZStringT<60>& text);
// A Turtle string literal ("a \"b\"") and a Turtle decimal written the
// same in every locale ("1.0", "-24.5").
std::string ZLV2Quote(const std::string& text);
std::string ZLV2Decimal(double value);
