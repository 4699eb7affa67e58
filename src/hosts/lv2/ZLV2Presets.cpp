// The factory presets as LV2 presets.
#include "hosts/lv2/ZLV2Presets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/ZException.h"
#include "data/ZFileStream.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "hosts/lv2/ZAudioPluginLV2Adapter.h"
#include "hosts/lv2/ZLV2Entry.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZCustomPluginData.h"
#include "plugin/ZParameter.h"

namespace {
// Letters and digits of a path, the rest one '-' each run: a URI fragment.
std::string ZLV2PresetSlug(const std::string& path) {
  // Lowercases ASCII letters, keeps digits and folds each run of other bytes into one '-', with
  // none left at either end: "Bass/Deep Sub!" gives "bass-deep-sub". Bytes outside ASCII count as
  // "other", so a path made up only of them ends as "preset".
  std::string out;
  for (char c : path) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (keep) out += char(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
    else if (!out.empty() && out.back() != '-') out += '-';
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.empty() ? "preset" : out;
}

// A path of the framework's form ("~" for the home folder) as the system's.
std::string ZLV2SystemPath(const std::string& path) {
  if (!path.empty() && path[0] == '~') {
    // Only the tilde itself is replaced and the slash after it stays: with HOME at "/home/u",
    // "~/Presets" becomes "/home/u/Presets".
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + path.substr(1);
  }
  return path;
}
}  // namespace

// Turns each three bytes into four digits of six bits; a rest of one or two bytes is padded with
// '='. "Hi" gives "SGk=", and "H" alone gives "SA==".
std::string ZLV2Base64(const std::string& bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts through uint8_t matter where char is signed: a byte of 0x80 or more would
    // otherwise be sign-extended, and v >> 18 would index past the 64 digits.
    const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += digits[(v >> 6) & 63];
    out += digits[v & 63];
  }
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | (two ? uint32_t(uint8_t(bytes[i + 1])) << 8 : 0);
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += two ? digits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string ZLV2Preset::URI(int channels) const {
  // Both forms hang on the two-channel plug-in's URI; only the fragment keeps the mono preset
  // apart from the other one with the same slug. Which plug-in a preset belongs to is told by
  // lv2:appliesTo in Turtle.
  return ZLV2PluginURI(2) + (channels == 1 ? "#preset-mono-" : "#preset-") + Slug;
}

std::string ZLV2Preset::Turtle(int channels, const std::vector<ZLV2Control>& controls) const {
  std::string out = "<" + URI(channels) + ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" + ZLV2PluginURI(channels) +
                    "> ;\n\trdfs:label " + ZLV2Quote(Name) + " ;\n";
  if (!controls.empty()) {
    out += "\tlv2:port";
    // Symbols and values are paired by position, so controls must be the list, in the same order,
    // that Values was filled from.
    for (size_t i = 0; i < controls.size() && i < Values.size(); ++i)
      out += std::string(i ? " ," : "") + " [\n\t\tlv2:symbol " + ZLV2Quote(controls[i].Symbol) +
             " ;\n\t\tpset:value " + ZLV2Decimal(Values[i]) + "\n\t]";
    out += " ;\n";
  }
  out += "\tstate:state [\n\t\t<" + ZLV2StateURI() + "> \"" + ZLV2Base64(State) + "\"^^xsd:base64Binary\n\t] .\n\n";
  return out;
}

std::vector<ZLV2Preset> ZLV2ReadFactoryPresets(ZAudioPluginLV2Adapter& adapter) {
  std::vector<ZLV2Preset> presets;
  ZAudioPlugin& plugin = *adapter.GetPlugin();
  ZAudioPlugin::ZCustomPluginData* data = plugin.GetCustomPluginData();
  if (!data || data->PresetIDs.GetCount() < 1) return presets;
  const ZStringT<60> mainID = data->PresetIDs[0];
  std::string folder;
  ZGuard("ZLV2ReadFactoryPresets", [&] { folder = ZLV2SystemPath(ZLV2UTF8(plugin.GetCustomPresetsPath(mainID, 0))); });
  std::error_code error;
  // The folder is still empty if the guarded call above did not get through. With the error code,
  // a missing folder gives an empty list instead of an exception.
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) return presets;
  // The files the preset window steps through: the main folder's and its
  // sub-folders', other IDs' folders ("@") left out.
  std::vector<std::string> files;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::filesystem::path& path = it->path();
    const std::string relative = std::filesystem::relative(path, folder, error).generic_string();
    if (relative.find('@') != std::string::npos) continue;
    if (it->is_regular_file(error) && path.extension() == ".preset") files.push_back(relative);
  }
  // Directory iteration has no defined order, so sorting makes the result repeatable. The
  // comparison is by bytes: "A10.preset" comes before "A2.preset".
  std::sort(files.begin(), files.end());
  for (const std::string& relative : files) {
    ZLV2Preset preset;
    // Set only after the last step in the guard, so a preset that failed halfway, with a state but
    // not all of its values, is never added.
    bool loaded = false;
    ZGuard("ZLV2ReadFactoryPresets", [&] {
      try {
        ZXmlItem item;
        ZFileStream file(ZStringT<60>((folder + "/" + relative).c_str()), ZSet<unsigned char>(ZFileStream::ModeRead));
        item.Load(file);
        item.SetFlags(uint8(item.GetFlags() | 1));
        plugin.CustomLoadPreset(item, mainID);
        ZMemoryStream stream;
        adapter.SaveSettings(stream);
        // The state is binary and may hold zero bytes, so it is copied by its size.
        preset.State.assign(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
        for (const ZLV2Control& c : adapter.GetControls()) {
          double ratio = 0.0;
          // A control without a parameter still adds an entry, made from ratio 0, so that Values
          // stays in step with the controls.
          if (ZParameter* p = plugin.GetParameter(c.HostIndex)) ratio = p->GetParameterEdited();
          preset.Values.push_back(c.FromRatio(ratio));
        }
        loaded = true;
      } catch (const ZException& e) {
        const ZBuffer message = e.GetMessage().GetUTF8(0);
        std::fprintf(stderr, "lv2 bundle: preset %s skipped: %.*s\n", relative.c_str(), int(message.GetSize()),
                     reinterpret_cast<const char*>(message.GetData()));
      }
    });
    if (!loaded) continue;
    std::filesystem::path path(relative);
    // The name has to be taken before replace_extension changes the path: "v1.2.preset" has the
    // stem "v1.2", but once the extension is gone the stem would be "v1".
    preset.Name = path.stem().string();
    // The slug covers the sub-folder too, so files of the same name in different folders stay
    // apart: "Bass/Sub.preset" gives "bass-sub" while its name is just "Sub".
    preset.Slug = ZLV2PresetSlug(path.replace_extension().generic_string());
    for (const ZLV2Preset& other : presets)
      if (other.Slug == preset.Slug) preset.Slug += "-2";
    presets.push_back(std::move(preset));
  }
  return presets;
}
