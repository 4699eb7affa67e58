// vandrell-lv2-bundle BUNDLE BINARY: has the module BUNDLE/BINARY write its
// own LV2 description into BUNDLE (the build's step after linking it).
// The module answers its first descriptor's extension data for the
// descriptor's URI with "#describe" appended; nothing else is needed here.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <lv2/core/lv2.h>

namespace {
struct BundleWriter {
  int (*Write)(const char* folder, const char* binary);
};
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "--help") == 0) {
    std::fprintf(argc == 2 ? stdout : stderr, "usage: vandrell-lv2-bundle BUNDLE BINARY\n");
    return argc == 2 ? 0 : 2;
  }
  const std::string path = std::string(argv[1]) + "/" + argv[2];
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::fprintf(stderr, "vandrell-lv2-bundle: cannot load %s: %s\n", path.c_str(), dlerror());
    return 1;
  }
  auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(module, "lv2_descriptor"));
  const LV2_Descriptor* descriptor = entry ? entry(0) : nullptr;
  if (!descriptor || !descriptor->extension_data) {
    std::fprintf(stderr, "vandrell-lv2-bundle: %s has no LV2 plug-in\n", path.c_str());
    return 1;
  }
  const std::string describe = std::string(descriptor->URI) + "#describe";
  auto* writer = static_cast<const BundleWriter*>(descriptor->extension_data(describe.c_str()));
  if (!writer || !writer->Write) {
    std::fprintf(stderr, "vandrell-lv2-bundle: %s does not describe itself\n", path.c_str());
    return 1;
  }
  // The module stays loaded: its static objects end with the process.
  return writer->Write(argv[1], argv[2]);
}
