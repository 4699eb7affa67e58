#pragma once
// The demo state's bytes (tools/demo/demo_state.xml, read from the source
// tree) and a new product plug-in, as the product's host tests use them.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plugin/ZAudioPlugin.h"
#include "product/ZAudioPluginModule.h"

inline std::vector<char> ZProductDemoState() {
  std::ifstream file(std::string(VANDRELL_SOURCE_DIR) + "/tools/demo/demo_state.xml", std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline ZAudioPlugin& ZNewProduct() {
  ZInstallProduct();
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  return ZAudioPlugin::CreatePlugin(params);
}
