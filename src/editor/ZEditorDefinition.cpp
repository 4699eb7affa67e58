#include "editor/ZEditorDefinition.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "core/ZCharFilter.h"
#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "core/ZStringScanner.h"
#include "data/ZBuffer.h"
#include "data/ZXmlStore.h"
#include "graphics/ZColorizationSettings.h"

ZVector2DT<int> ZReadVector2D(const ZStringT<60>& text) {
  int x = 0, y = 0;
  ZStringScanner comma("{0},{1}", text);
  comma.arg(x).arg(y);
  if (comma.GetFieldCount() < 2) {
    ZStringScanner semicolon("{0};{1}", text);
    semicolon.arg(x).arg(y);
  }
  return ZVector2DT<int>(x, y);
}

int ZReadDefinitionInt(const ZStringT<60>& text) {
  int i = 0;
  const bool negative = i < text.GetLength() && text[i] == u'-';
  if (negative) ++i;
  long long value = 0;
  for (; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > (1ll << 32)) value = 1ll << 32;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return int(value);
}

bool ZHasDefinitionKey(const ZXmlItem& item, const char* key) { return item.HasAttribute(ZStringAndHashT<24>(key)); }

bool ZReadVector2D(const ZXmlItem& item, const char* key, ZVector2DT<int>& target) {
  if (!item.HasAttribute(ZStringAndHashT<24>(key))) return false;
  target = ZReadVector2D(item.GetAttribute().GetString());
  return true;
}

int ZDefinitionInt(const ZXmlItem& item, const char* key, int fallback) {
  return item.HasAttribute(ZStringAndHashT<24>(key)) ? item.GetAttribute().GetInt32() : fallback;
}

double ZDefinitionDouble(const ZXmlItem& item, const char* key, double fallback) {
  return item.HasAttribute(ZStringAndHashT<24>(key)) ? item.GetAttribute().GetDouble() : fallback;
}

ZColor ZDefinitionColor(const ZXmlItem& item, const char* key, ZColor fallback) {
  if (!item.HasAttribute(ZStringAndHashT<24>(key))) return fallback;
  ZColor colour;
  colour.ParseString(item.GetAttribute().GetString());
  return colour;
}

ZColorizationSettings ZReadColorization(ZXmlItem& item) {
  ZColorizationSettings settings;
  ZXmlStore store(item, 0);
  settings.Store(store);
  return settings;
}

int ZCustomRound(double value) {
  if (!(value == value)) return 0;
  // Far enough inside the int range that sums of a few results stay ints.
  constexpr double limit = 1 << 28;
  if (value > limit) return int(limit);
  if (value < -limit) return -int(limit);
  return int(std::nearbyint(value));
}

unsigned char ZLoadDisabledAlpha(const ZXmlItem& item) {
  int alpha = 30;
  if (const ZXmlItem* parent = item.GetParent())
    if (parent->HasAttribute(ZStringAndHashT<24>("disabledalpha"))) alpha = parent->GetAttribute().GetInt32();
  if (item.HasAttribute(ZStringAndHashT<24>("disabledalpha"))) alpha = item.GetAttribute().GetInt32();
  return static_cast<unsigned char>(alpha & 255);
}

bool ZDefinitionTextEquals(const ZStringT<60>& a, const char* b) { return a.Compare(ZStringT<60>(b)) == 0; }

bool ZIsPlaceholderAddress(const ZStringT<60>& address) {
  const ZBuffer utf8 = address.GetUTF8(0);
  std::string text(reinterpret_cast<const char*>(utf8.GetData()), size_t(utf8.GetSize()));
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  // The host: after a mail address's "@", else after the scheme's "//",
  // up to the path, query, fragment or port.
  size_t from = text.rfind('@');
  if (from == std::string::npos) {
    const size_t scheme = text.find("//");
    from = scheme == std::string::npos ? 0 : scheme + 2;
  } else {
    ++from;
  }
  const size_t to = text.find_first_of("/?#:", from);
  std::string host = text.substr(from, to == std::string::npos ? std::string::npos : to - from);
  while (!host.empty() && host.back() == '.') host.pop_back();
  static const std::string reserved = ".example";
  return host.empty() || host == "example" ||
         (host.size() > reserved.size() && host.compare(host.size() - reserved.size(), reserved.size(), reserved) == 0);
}

bool ZIsNumericTarget(const ZStringT<60>& text) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (!ZCharFilter::Integer.IsGoodCharacter(text[i])) return false;
  return true;
}

std::vector<int> ZReadDefinitionNumberList(const ZStringT<60>& text, bool semicolonsToo, int limit) {
  std::vector<int> out;
  if (text.IsEmpty()) return out;
  int start = 0;
  for (int i = 0; i <= text.GetLength() && int(out.size()) < limit; ++i)
    if (i == text.GetLength() || text[i] == u',' || (semicolonsToo && text[i] == u';')) {
      out.push_back(ZReadDefinitionInt(text.GetSubString(start, i - start)));
      start = i + 1;
    }
  return out;
}

bool ZDefinitionFlag(const ZXmlItem& item, const char* key, bool fallback) {
  return item.HasAttribute(ZStringAndHashT<24>(key)) ? item.GetAttribute().GetInt32() != 0 : fallback;
}

ZEditorDefinition::ZEditorDefinition(ZXmlItem& root) : Root(root) {
  Keys.GUICount = ZDefinitionInt(root, "GUICount", 1);
  // A count below 1 would divide the layout number by zero: one layout.
  if (Keys.GUICount < 1) Keys.GUICount = 1;
  if (root.HasAttribute(ZStringAndHashT<24>("ResizingBorderSize"))) {
    Keys.HasResizingBorderSize = true;
    Keys.ResizingBorderSize = int8(root.GetAttribute().GetInt32());
  }
  Keys.Resizable = ZDefinitionFlag(root, "resizable", true);
  static const char* const colours[4] = {"color0", "color1", "color2", "color3"};
  for (int i = 0; i < 4; ++i)
    if ((Keys.HasColor[i] = ZHasDefinitionKey(root, colours[i])))
      Keys.Colors[i] = ZDefinitionColor(root, colours[i], ZColor());
  Keys.DisabledAlpha = uint8(ZDefinitionInt(root, "disabledalpha", 30) & 255);
  Keys.Www = root.GetAttribute(ZStringAndHashT<24>("www"), ZStringT<60>());
  Keys.WwwHelp = root.GetAttribute(ZStringAndHashT<24>("wwwhelp"), ZStringT<60>());
  Keys.Email = root.GetAttribute(ZStringAndHashT<24>("email"), ZStringT<60>());
}

ZXmlItem& ZEditorDefinition::GetLayout(int number) const {
  if (ZXmlItem* layout = Root.GetExistingSubItem(ZStringFormatter("GUI{0}").arg(number).GetString())) return *layout;
  return Root;
}

ZEditorLayoutKeys ZEditorDefinition::ReadLayoutKeys(const ZXmlItem& layout) {
  ZEditorLayoutKeys keys;
  keys.Background = layout.GetAttribute(ZStringAndHashT<24>("Background"), keys.Background);
  keys.BottomStretch = ZDefinitionInt(layout, "BottomStretch", 0);
  keys.BottomColor = ZDefinitionColor(layout, "BottomColor", keys.BottomColor);
  keys.Height = ZDefinitionInt(layout, "Height", 0);
  keys.AllowEnlarging = ZDefinitionFlag(layout, "AllowEnlarging", true);
  keys.AllowCentering = ZDefinitionFlag(layout, "AllowCentering", false);
  return keys;
}

std::vector<ZXmlItem*> ZEditorDefinition::GetControls(const ZXmlItem& layout) {
  std::vector<ZXmlItem*> out;
  for (ZXmlItem* child = layout.GetChildren().GetFirst(); child; child = child->GetNext())
    if (ZDefinitionTextEquals(child->Name, "control")) out.push_back(child);
  return out;
}

ZEditorControlKeys ZEditorDefinition::ReadControl(ZXmlItem& element) {
  ZEditorControlKeys keys;
  keys.Item = &element;
  keys.Type = element.GetAttribute(ZStringAndHashT<24>("type"), ZStringT<60>());
  keys.Target = element.GetAttribute(ZStringAndHashT<24>("target"), ZStringT<60>());
  ZReadVector2D(element, "pos", keys.Pos);
  keys.HasSize = ZReadVector2D(element, "size", keys.Size);
  keys.ShowHelp = ZDefinitionFlag(element, "ShowHelp", true);
  keys.Static = ZDefinitionFlag(element, "static", false);
  if (element.HasAttribute(ZStringAndHashT<24>("sortindex"))) {
    keys.HasSortIndex = true;
    keys.SortIndex = int8(element.GetAttribute().GetInt32());
  }
  keys.HideOnBypass = ZDefinitionFlag(element, "hideonbypass", false);
  keys.FollowPreviousControl = ZDefinitionFlag(element, "followprevctrl", false);

  int type = ZEditorControlKind::Skip;
  for (int i = 0; i < ZEditorControlKind::Count; ++i)
    if (ZDefinitionTextEquals(keys.Type, ZEditorControlKind::Names[i])) {
      type = i;
      break;
    }
  // Analysers and tuners use no target; a lock's target is a number list.
  if (type == ZEditorControlKind::Analyzer || type == ZEditorControlKind::Tuner || type == ZEditorControlKind::Lock) {
    keys.Kind = ZEditorControlKind::Enum(type);
    return keys;
  }
  if (ZIsNumericTarget(keys.Target)) {
    keys.Kind = ZEditorControlKind::Enum(type);
    keys.TargetNumber = ZReadDefinitionInt(keys.Target);
    return keys;
  }
  // A command target decides; the type is not consulted.
  keys.Kind = ZEditorControlKind::Command;
  keys.Command = ZEditorCommand::Other;
  for (int i = 0; i < ZEditorCommand::Count; ++i)
    if (ZDefinitionTextEquals(keys.Target, ZEditorCommand::Names[i])) {
      keys.Command = ZEditorCommand::Enum(i);
      break;
    }
  return keys;
}

std::vector<ZStringT<60>> ZEditorDefinition::GetMenuTargets() const {
  std::vector<ZStringT<60>> out;
  for (ZXmlItem* child = Root.GetChildren().GetFirst(); child; child = child->GetNext())
    if (ZDefinitionTextEquals(child->Name, "menu"))
      out.push_back(child->GetExistingAttribute(ZStringAndHashT<24>("target")).GetString());
  return out;
}
