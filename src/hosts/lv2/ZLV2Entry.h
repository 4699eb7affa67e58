#pragma once
// The LV2 entry points the module exports (lv2_descriptor and
// lv2ui_descriptor, nothing else) and the URIs of the bundle: the stereo
// plug-in, the mono one, the editor and the state property, all under the
// vendor's address of the product definition.
//
// Threads: the descriptors are discovery functions (any thread, no
// allocation after the first call).
#include <string>

#include <lv2/core/lv2.h>

#define ZLV2_EXPORT __attribute__((visibility("default")))

// channels 2 or 1.
const std::string& ZLV2PluginURI(int channels);
const std::string& ZLV2UIURI();
const std::string& ZLV2StateURI();
// The private extension through which the build writes the bundle's
// description from the module itself (ZLV2BundleWriter).
const std::string& ZLV2DescribeURI();

// What extension_data answers for ZLV2DescribeURI: writes manifest.ttl,
// the plug-in description and the presets into folder, the binary named
// binary (the file name in the bundle). 0 on success, else a message was
// printed on standard error.
struct ZLV2BundleWriter {
  int (*Write)(const char* folder, const char* binary);
};

extern "C" {
ZLV2_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index);
}
