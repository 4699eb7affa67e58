#pragma once
// The factory presets as LV2 presets (pset:Preset): the ".preset" files of
// the main preset folder the preset window lists, each loaded into an
// instance and described by the state it then saves and its control
// ports' values. Main thread; allocates; reads files.
#include <string>
#include <vector>

#include "hosts/lv2/ZLV2Ports.h"

#include <lv2/urid/urid.h>

class ZAudioPluginLV2Adapter;

struct ZLV2Preset {
  std::string Name;
  std::string Slug;
  // The state document's bytes and each control port's value.
  std::string State;
  std::vector<double> Values;

  std::string URI(int channels) const;
  // Its Turtle description for the plug-in of channels.
  std::string Turtle(int channels, const std::vector<ZLV2Control>& controls) const;
};

// Loads each preset file into the adapter's plug-in in turn (natural order,
// sub-folders' files by their path); a file that does not load is skipped
// with a line on standard error. The instance is left with the last one.
std::vector<ZLV2Preset> ZLV2ReadFactoryPresets(ZAudioPluginLV2Adapter& adapter);

// Base64 of bytes (the Turtle form of a state chunk).
std::string ZLV2Base64(const std::string& bytes);
