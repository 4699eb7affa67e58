// The LV2 control ports of a plug-in's macro controls: kinds, ranges,
// units and scale points read from the macros' own value texts.
#include "hosts/lv2/ZLV2Ports.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "core/ZLock.h"
#include "data/ZBuffer.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZMultiParameter.h"

std::string ZLV2UTF8(const ZStringT<60>& text) {
  const ZBuffer bytes = text.GetUTF8(0);
  return std::string(reinterpret_cast<const char*>(bytes.GetData()), size_t(bytes.GetSize()));
}

std::string ZLV2Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

std::string ZLV2Decimal(double value) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.9g", value);
  std::string out(text);
  for (char& c : out)
    if (c == ',') c = '.';
  if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
  return out;
}

namespace {
// A symbol LV2 takes: [A-Za-z_][A-Za-z0-9_]*, here in lower case.
std::string ZLV2Symbol(const std::string& name) {
  std::string out;
  for (char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    out += letter ? char(c | 0x20) : digit ? c : '_';
  }
  if (out.empty() || (out[0] >= '0' && out[0] <= '9')) out = "p" + out;
  return out;
}

// Markup out of a help text ("<name>Mix</name> controls ..." reads
// "Mix controls ...").
std::string ZLV2PlainText(const std::string& text) {
  std::string out;
  bool inTag = false;
  for (char c : text) {
    if (c == '<') inTag = true;
    else if (c == '>') inTag = false;
    else if (!inTag) out += c;
  }
  return out;
}

// A value text as a number and its unit URI: "12.5 ms" -> 12.5, units:ms.
// False when it does not start with a number or its unit is unknown.
bool ZLV2ParseValue(const std::string& text, double& value, std::string& unit) {
  const char* start = text.c_str();
  char* end = nullptr;
  value = std::strtod(start, &end);
  if (end == start || !std::isfinite(value)) return false;
  std::string suffix(end);
  while (!suffix.empty() && suffix.front() == ' ') suffix.erase(0, 1);
  while (!suffix.empty() && suffix.back() == ' ') suffix.pop_back();
  static const struct {
    const char* Text;
    const char* Unit;
  } units[] = {{"%", "http://lv2plug.in/ns/extensions/units#pc"},
               {"ms", "http://lv2plug.in/ns/extensions/units#ms"},
               {"s", "http://lv2plug.in/ns/extensions/units#s"},
               {"dB", "http://lv2plug.in/ns/extensions/units#db"},
               {"Hz", "http://lv2plug.in/ns/extensions/units#hz"},
               {"kHz", "http://lv2plug.in/ns/extensions/units#khz"}};
  for (const auto& u : units)
    if (suffix == u.Text) {
      unit = u.Unit;
      return true;
    }
  return false;
}

// A macro read as a number linear in its ratio at five points (within a
// thousandth of the range, as the texts are rounded): its ends and unit.
bool ZLV2LinearRange(ZParameter& value, double& minimum, double& maximum, std::string& unit) {
  double v[5];
  std::string units[5];
  for (int i = 0; i < 5; ++i)
    if (!ZLV2ParseValue(ZLV2UTF8(value.GetParameterValueTextFrom01(i / 4.0)), v[i], units[i]) ||
        units[i] != units[0])
      return false;
  const double span = v[4] - v[0];
  if (!(std::fabs(span) > 0)) return false;
  for (int i = 1; i < 4; ++i)
    if (std::fabs(v[i] - (v[0] + span * i / 4.0)) > 1e-3 * std::fabs(span))
      return false;
  minimum = v[0];
  maximum = v[4];
  unit = units[0];
  return true;
}
}  // namespace

bool ZLV2Control::ToRatio(float value, double& ratio) const {
  if (std::isnan(value)) return false;
  const double v = double(value);
  switch (Type) {
    case Toggle:
    case Trigger:
      ratio = v > 0.0 ? 1.0 : 0.0;
      return true;
    case Enumeration: {
      const double last = double(ScalePoints.size()) - 1.0;
      if (last < 1.0) {
        ratio = 0.0;
        return true;
      }
      const double i = std::nearbyint(v < 0.0 ? 0.0 : v > last ? last : v);
      ratio = i / Steps;
      return true;
    }
    case Linear:
      break;
  }
  const double low = Minimum < Maximum ? Minimum : Maximum;
  const double high = Minimum < Maximum ? Maximum : Minimum;
  const double c = v < low ? low : v > high ? high : v;
  const double r = (c - Minimum) / (Maximum - Minimum);
  ratio = r < 0.0 ? 0.0 : r > 1.0 ? 1.0 : r;
  return true;
}

double ZLV2Control::FromRatio(double ratio) const {
  const double r = !(ratio > 0.0) ? 0.0 : ratio > 1.0 ? 1.0 : ratio;
  switch (Type) {
    case Toggle:
    case Trigger:
      return r >= 0.5 ? 1.0 : 0.0;
    case Enumeration: {
      const double last = double(ScalePoints.size()) - 1.0;
      const double i = std::nearbyint(r * Steps);
      // A cyclic control's end is its first item again.
      return i > last ? i - double(ScalePoints.size()) < 0.0 ? last : 0.0 : i;
    }
    case Linear:
      break;
  }
  return Minimum + r * (Maximum - Minimum);
}

std::vector<ZLV2Control> ZLV2MakeControls(ZAudioPlugin& plugin) {
  std::vector<ZLV2Control> controls;
  ZLockerT<1> state(plugin.GetStateLock(), true, 1);
  std::set<std::string> symbols = {"input_l", "input_r", "output_l", "output_r", "input", "output", "control", "latency", "enabled"};
  for (ZAudioPlugin::ZMultiParameter* macro : plugin.GetMultiParameters()) {
    ZLV2Control c;
    ZParameter& value = macro->ValueParameter;
    c.HostIndex = plugin.GetParameterIndex(value);
    if (c.HostIndex < 0) continue;
    c.Name = ZLV2UTF8(macro->Name);
    if (c.Name.empty()) c.Name = ZLV2UTF8(value.GetParameterIDForHost(false));
    c.Comment = ZLV2PlainText(ZLV2UTF8(macro->Info));
    std::string symbol = ZLV2Symbol(c.Name);
    while (!symbols.insert(symbol).second) symbol += "_";
    c.Symbol = symbol;
    using Multi = ZAudioPlugin::ZMultiParameter;
    if (macro->Mode == Multi::ModeSwitch) {
      c.Type = ZLV2Control::Toggle;
    } else if (macro->Mode == Multi::ModeTrigger) {
      c.Type = ZLV2Control::Trigger;
    } else if (macro->Mode == Multi::ModeBanks && macro->ValueMode == ZMultiParameterValueMode::ByBankName) {
      c.Type = ZLV2Control::Enumeration;
      const int count = macro->BankCount < 1 ? 1 : int(macro->BankCount);
      const int steps = macro->CyclicMode ? count : count - 1;
      for (int i = 0; i < count; ++i)
        c.ScalePoints.push_back(ZLV2UTF8(value.GetParameterValueTextFrom01(steps > 0 ? double(i) / steps : 0.0)));
      c.Minimum = 0.0;
      c.Maximum = count - 1;
      c.Steps = steps > 0 ? steps : 1;
    } else if (!ZLV2LinearRange(value, c.Minimum, c.Maximum, c.Unit)) {
      // Not linear in a unit: the port is the control's travel in percent.
      c.Minimum = 0.0;
      c.Maximum = 100.0;
      c.Unit = "http://lv2plug.in/ns/extensions/units#pc";
    }
    if (c.Type == ZLV2Control::Toggle || c.Type == ZLV2Control::Trigger) c.Maximum = 1.0;
    // A fresh instance's value, so that ports at their defaults match its state.
    c.Default = c.FromRatio(value.GetParameterEdited());
    controls.push_back(std::move(c));
  }
  return controls;
}
