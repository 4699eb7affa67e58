#include "gui/style/ZBaseStyle.h"

#include <cmath>

#include "core/ZException.h"
#include "core/ZGlobals.h"
#include "core/ZStringList.h"
#include "data/ZFile.h"
#include "data/ZMemoryStream.h"
#include "data/ZPathFormat.h"
#include "data/ZResourceLibrary.h"
#include "data/ZXmlItem.h"
#include "data/ZZLibStream.h"
#include "gui/ZControl.h"
#include "gui/ZControlValue.h"
#include "gui/controls/ZSelector.h"
#include "gui/style/ZWindowsModule.h"

namespace {
constexpr char NoResources[] = "Style resources have not been loaded.";
constexpr const char* MainColorNames[5] = {"MainColor0", "MainColor1", "MainColor2", "MainColor3", "MainColor4"};

ZStringAndHashT<24> Key(const char* name) { return ZStringAndHashT<24>(ZStringT<60>(name)); }

int IntAttribute(const ZXmlItem& item, const char* name, int fallback) {
  return item.HasAttribute(Key(name)) ? int(item.GetAttribute().GetInt32()) : fallback;
}

// Document numbers that are not finite count as absent.
double DoubleAttribute(const ZXmlItem& item, const char* name, double fallback) {
  if (!item.HasAttribute(Key(name))) return fallback;
  const double v = item.GetAttribute().GetDouble();
  return std::isfinite(v) ? v : fallback;
}

// Truncation towards zero, held to the int range.
int TruncateToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return int(v);
}

int Clamp255(int64 v) { return v < 0 ? 0 : (v > 255 ? 255 : int(v)); }

uint8 MaxChannel(ZColor c) {
  const uint8 m = c.R > c.G ? c.R : c.G;
  return m > c.B ? m : c.B;
}

// t over c: c's alpha is kept.
ZColor Blend(ZColor t, ZColor c) {
  if (t.A == 0) return c;
  if (t.A == 255) return ZColor(t.R, t.G, t.B, c.A);
  const int a = t.A;
  return ZColor(uint8((c.R * (255 - a) + t.R * a) / 256), uint8((c.G * (255 - a) + t.G * a) / 256),
                uint8((c.B * (255 - a) + t.B * a) / 256), c.A);
}

// Value keeping hue and saturation mirrored: channel × (255 − m) / m.
ZColor InvertValue(ZColor c) {
  const int m = MaxChannel(c);
  if (m == 0) return ZColor(255, 255, 255, c.A);
  return ZColor(uint8(c.R * (255 - m) / m), uint8(c.G * (255 - m) / m), uint8(c.B * (255 - m) / m), c.A);
}

// An optional '-' and decimal digits up to the first other character;
// empty text is 0, overflow saturates.
int32 ParseDecimal(const ZStringT<60>& text) {
  int i = 0;
  bool negative = false;
  if (text.GetLength() > 0 && text[0] == u'-') {
    negative = true;
    i = 1;
  }
  int64 n = 0;
  for (; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    n = n * 10 + (text[i] - u'0');
    if (n > int64(2147483648)) n = int64(2147483648);
  }
  if (negative) n = -n;
  return int32(n < -2147483648LL ? -2147483648LL : (n > 2147483647 ? 2147483647 : n));
}

// Reads one built-in zlib stream with read.
template <class Read>
void ReadBuiltIn(const uint8* data, int32 size, Read read) {
  ZMemoryStream source;
  source.Attach(const_cast<uint8*>(data), size);
  ZZLibStream inflater;
  inflater.Reset(&source, false, 100);
  read(static_cast<ZStream&>(inflater));
}

// Hue and saturation of c with value v.
ZColor WithValue(ZColor c, uint8 v) {
  uint8 h, s, x;
  c.GetHSV(h, s, x);
  c.SetHSV(h, s, v);
  return c;
}
}  // namespace

ZBaseStyle::ZBaseStyle() {
  for (ZColor& c : Colors) c = ZColor(255, 255, 255, 255);
  for (ZColor& c : InvertedColors) c = ZColor(255, 255, 255, 255);
  for (ZColor& c : MainColors) c = ZColor(0, 0, 0, 0);
  for (ZColor& c : ConfiguredMainColors) c = ZColor(0, 0, 0, 0);
}

ZBaseStyle::~ZBaseStyle() {
  delete Resources;
  for (ZCursor& c : Cursors) c.Image = nullptr;
}

// --- Resources

void ZBaseStyle::Load(ZStream& stream) {
  delete Resources;
  Resources = nullptr;
  auto* library = new ZResourceLibrary;
  try {
    library->Load(stream);
  } catch (...) {
    delete library;
    throw;
  }
  Resources = library;
}

void ZBaseStyle::SetResourceLibrary(ZResourceLibrary& library) {
  if (Resources != &library) delete Resources;
  Resources = &library;
  SharedResources = 1;
}

void ZBaseStyle::Save(ZStream& stream) { GetResources()->Save(stream); }

ZStringT<60> ZBaseStyle::GetResourcePath() {
  if (!ResourcePath.IsEmpty()) return ResourcePath;
  return Module ? ZPathFormat<0>::ExtractPath(Module->GetPath()) : ZStringT<60>();
}

void ZBaseStyle::GetResourceList(ZStringList& list) {
  const ZStringT<60> folder = GetResourcePath();
  ZFileFilter filter{ZStringT<60>(ZResourceLibrary::StyleFileExt)};
  ZStringList found;
  ZFile::GetFileList(0, 1, folder, folder, 0, found, &filter, nullptr);
  found.Sort();
  for (int i = 0; i < found.GetCount(); ++i) list.Add(ZPathFormat<0>::ExtractFileNameNoExt(found[i]));
}

ZResourceLibrary* ZBaseStyle::GetResources() const {
  if (!Resources) throw ZException(ZStringT<60>(), ZStringT<60>(NoResources));
  return Resources;
}

void ZBaseStyle::LoadDefaults() { LoadDefaults(ZGlobalsInstance.ResourceLibrary); }

void ZBaseStyle::LoadDefaults(ZResourceLibrary& moduleLibrary) {
  try {
    Load(moduleLibrary.Get(ZStringT<60>(ZResourceLibrary::StyleFileExt)).GetStream());
  } catch (ZException&) {
    ZXmlItem empty(ZStringT<60>("StyleConfiguration"));
    LoadConfiguration(empty);
  }
}

void ZBaseStyle::LoadStyleBitmap(ZBitmap& bitmap, const ZStringT<60>& id, char scale) {
  ZResourceLibrary& library = *GetResources();
  if (library.Exists(id)) {
    ZResourceLibrary::Item& item = library.Get(id);
    try {
      bitmap.LoadTGA(item);
    } catch (ZException&) {
      bitmap.LoadJPG(item.GetStream());
    }
  } else {
    bitmap.Create(ZVector2DT<int>(1, 1));
    bitmap.Fill(ZColor(0, 0, 0, 0));
  }
  if (scale && (ResizeFactor < 0.9999999999 || ResizeFactor + 1e-10 >= 1.5))
    bitmap.ChangeSize(ZVector2DT<int>(ConvertStandardX(bitmap.GetWidth()), ConvertStandardY(bitmap.GetHeight())),
                      0);
  bitmap.Flags &= uint8(~ZBaseBitmap::FlagStandardSize);
}

void ZBaseStyle::LoadStyleAlphaMask(ZAlphaMask& mask, const ZStringT<60>& id, char scale) {
  ZResourceLibrary& library = *GetResources();
  if (library.Exists(id)) {
    try {
      mask.Load(library.Get(id).GetStream());
    } catch (ZException&) {
    }
  } else {
    mask.Clear();
  }
  if (scale)
    mask.ChangeSize(ZVector2DT<int>(ConvertStandardX(mask.GetWidth()), ConvertStandardY(mask.GetHeight())), 0);
  mask.Flags &= uint8(~ZBaseBitmap::FlagStandardSize);
}

void ZBaseStyle::LoadFontDimensions(ZXmlItem& item, float multiplier, float& width, float& height) {
  if (!item.HasAttribute(Key("height"))) return;
  const float h0 = item.GetAttribute().GetFloat();
  if (!std::isfinite(h0)) return;
  const float h = h0 * multiplier;
  float w = 0;
  if (item.HasAttribute(Key("width"))) {
    const float w0 = item.GetAttribute().GetFloat();
    if (std::isfinite(w0)) w = w0 * multiplier;
  }
  if (!(w >= 1)) w = h;
  width = float(ConvertStandardX(TruncateToInt(w)));
  height = float(ConvertStandardY(TruncateToInt(h)));
}

// --- Queries

ZAlphaMask* ZBaseStyle::GetIcon(ZStdIcon::Enum icon, ZControl*, ZControlState::Set) {
  const int i = int(icon) >= 0 && int(icon) < ZStdIcon::Count ? int(icon) : 0;
  ZAlphaMask& mask = Icons[i];
  if (mask.GetWidth() == 0 || mask.GetHeight() == 0) {
    const ZStyleArt::Entry& data = IconSets[IconSet == 0 ? 0 : 1][i];
    if (!data.Data || data.Size <= 0) return &mask;
    try {
      ReadBuiltIn(data.Data, data.Size, [&](ZStream& stream) { mask.Load(stream); });
      mask.Flags &= uint8(~ZBaseBitmap::FlagStandardSize);
      mask.ChangeSize(IconSize, 2);
    } catch (ZException&) {
      mask.Clear();
    }
  }
  return &mask;
}

ZBitmap* ZBaseStyle::GetBitmap(ZStdBitmap::Enum bitmap, ZControl*, ZControlState::Set) {
  const int i = int(bitmap) >= 0 && int(bitmap) < ZStdBitmap::Count ? int(bitmap) : 0;
  return &Bitmaps[i];
}

ZFont* ZBaseStyle::GetFont(ZStdFont::Enum font, ZControl* control, ZControlState::Set) {
  const int i = int(font) >= 0 && int(font) < ZStdFont::Count ? int(font) : 0;
  ZFont& f = Fonts[i];
  f.UpperCase = char(UpperCase && (!control || control->UpperCaseAllowed) ? 1 : 0);
  return &f;
}

ZCursor* ZBaseStyle::GetCursor(ZStdCursor::Enum cursor, ZControl*, ZControlState::Set) {
  const int i = int(cursor) >= 0 && int(cursor) < ZStdCursor::Count ? int(cursor) : 0;
  ZCursor& c = Cursors[i];
  if (c.Image) return &c;
  const ZStyleArt::CursorEntry data = CursorTable ? CursorTable[i] : ZStyleArt::GetCursor(i);
  if (!data.Data || data.Size <= 0) return &c;
  ZBitmap& image = CursorImages[i];
  try {
    ReadBuiltIn(data.Data, data.Size, [&](ZStream& stream) { image.LoadTGA(stream); });
    image.PixelScale = 2;
    c.Image = &image;
    c.HotSpotX = int16(data.HotSpotX);
    c.HotSpotY = int16(data.HotSpotY);
  } catch (ZException&) {
    image.Clear();
  }
  return &c;
}

int ZBaseStyle::GetMetrics(ZStyleMetrics::Enum metric) {
  return int(metric) >= 0 && int(metric) < ZStyleMetrics::Count ? Metrics[metric] : 0;
}

uint8 ZBaseStyle::GetTextShadowAlpha(ZControl& control) {
  const int type = int(control.ControlType);
  return type >= 0 && type < ZControlType::Count ? TextShadowAlphas[type] : 0;
}

double ZBaseStyle::GetDisplayScale() {
  if (!ZWindows::Get() || !ZWindows::EnableHDPI) return 1.0;
  const double f = ZWindows::DPIFactor;
  return std::isfinite(f) && f > 0 ? f : 1.0;
}

void ZBaseStyle::Initialize(ZWindowsModule& module) {
  ZStyle::Initialize(module);
  if (!Resources) LoadDefaults();
  ZXmlItem& root = *GetResources();

  InvertColors = uint8(IntAttribute(root, "InvertColors", 0));
  UpperCase = uint8(IntAttribute(root, "EnableUpperCase", 0));

  LoadMainColors(root, MainColors);
  for (int i = 0; i < 5; ++i) ConfiguredMainColors[i] = MainColors[i];
  if (InvertColors)
    for (ZColor& c : MainColors) c = InvertValue(c);

  // Past 10 a damaged skin would make loading resample every image to
  // the bitmap limit; such a factor counts as absent, like one below 0.1.
  Resize = DoubleAttribute(root, "Resize", 1.0);
  if (!(Resize >= 0.1 && Resize <= 10.0)) Resize = 1.0;
  ResizeFactor = Resize * GetDisplayScale();

  for (int i = 0; i < ZStyleMetrics::Count; ++i) {
    int v = IntAttribute(root, ZStyleMetrics::Names[i], ZStyleMetrics::Defaults[i]);
    if (ZStyleMetrics::ConvertStandard[i] == 1) v = ConvertStandardX(v);
    if (ZStyleMetrics::ConvertStandard[i] == 2) v = ConvertStandardY(v);
    Metrics[i] = v;
  }
  Metrics[ZStyleMetrics::DefLayoutSpace] =
      ZClampToInt(int64(Metrics[ZStyleMetrics::DefLayoutSpace]) + ConvertStandardX(2) - 2);
  if (Metrics[ZStyleMetrics::AutoColorInvertLimit] == 0) Metrics[ZStyleMetrics::AutoColorInvertLimit] = 128;

  const int s = ConvertStandardY(13);
  IconSet = s >= 18 ? 0 : 1;
  IconSize = ZVector2DT<int>(s, s);
  for (ZAlphaMask& icon : Icons) icon.Clear();

  const int invertBitmaps = IntAttribute(root, "invertbitmaps", 0);
  for (int i = 0; i < ZStdBitmap::Count; ++i) {
    ZStringT<60> id("bitmap");
    id << ZStringT<60>(ZStdBitmap::Names[i]);
    LoadStyleBitmap(Bitmaps[i], id, 1);
    if (invertBitmaps) Bitmaps[i].Invert();
  }

  ZXmlItem& fonts = root.GetExistingSubItemOrException(ZStringT<60>("fonts"));
  for (int i = 0; i < ZStdFont::Count; ++i) LoadFont(fonts, i);

  LoadColorTable(root);

  ZXmlItem& rendering = root.GetSubItem(ZStringT<60>("contentrendering"));
  for (int i = 0; i < ZControlType::Count; ++i) {
    ZXmlItem& type = rendering.GetSubItem(ZStringT<60>(ZControlType::Names[i]));
    TextShadowAlphas[i] = uint8(IntAttribute(type, "textshadowalpha", 0));
  }
}

void ZBaseStyle::LoadFont(ZXmlItem& fonts, int index) {
  float multiplier = 1.0f;
  ZXmlItem* element;
  if (index == ZStdFont::Large4 && !fonts.GetExistingSubItem(ZStringT<60>("large4"))) {
    element = &fonts.GetExistingSubItemOrException(ZStringT<60>("large3"));
    multiplier = 3.0f;
  } else {
    element = &fonts.GetExistingSubItemOrException(ZStringT<60>(ZStdFont::Names[index]));
  }
  float width = 0, height = 12;
  LoadFontDimensions(*element, multiplier, width, height);
  ZFont& font = Fonts[index];
  const auto style = [&](const ZStringT<60>& family, const ZXmlItem& from) {
    ZFontStyle s;
    s.Family = family;
    s.Bold = char(IntAttribute(from, "bold", 0));
    s.Italic = char(IntAttribute(from, "italic", 0));
    s.AcceptOtherStyle = 1;
    s.Height = height;
    s.Width = width;
    return s;
  };

  bool loaded = false;
  ZXmlItem* firstFace = nullptr;
  ZXmlItem::IteratorName face;
  face.Reset(*element, ZStringT<60>("face"));
  while (!loaded && ++face) {
    const ZStringT<60> name = face->GetAttribute(Key("name"), ZStringT<60>());
    if (name.IsEmpty()) continue;
    if (!firstFace) firstFace = face.GetItem();
    LoadFontDimensions(*face, multiplier, width, height);
    try {
      font.Load(style(name, *face));
      loaded = true;
    } catch (ZException&) {
    }
  }
  if (!loaded && element->HasAttribute(Key("id"))) {
    try {
      const ZStringT<60> id = element->GetAttribute().GetString();
      font.LoadFile(GetResources()->Get(id).GetMemoryStream(), char(IntAttribute(*element, "bold", 0)),
                    char(IntAttribute(*element, "italic", 0)), height, width);
      loaded = true;
    } catch (ZException&) {
    }
  }
  if (!loaded) {
    ZXmlItem empty(ZStringT<60>("face"));
    ZXmlItem& from = firstFace ? *firstFace : empty;
    LoadFontDimensions(from, multiplier, width, height);
    for (const char* family : {"Roboto", "D-Din", "Arial", "Tahoma"}) {
      try {
        font.Load(style(ZStringT<60>(family), from));
        loaded = true;
        break;
      } catch (ZException&) {
      }
    }
    if (!loaded) {
      ZFont::ScanSystemFonts();
      if (ZFont::SystemFonts.GetCount() == 0)
        throw ZException(ZStringT<60>(), ZStringT<60>("No fonts are available on the system."));
      font.Clear();
      font.Processor = ZFontProcessor::GetFontProcessor(*ZFont::SystemFonts[0], height, width);
    }
  }
  font.SpaceBetweenChars = TruncateToInt(std::nearbyint(DoubleAttribute(*element, "spacebetweenchars", 0) * 64));
  font.VerticalShift = IntAttribute(*element, "verticalshift", 0);
  font.VerticalSpace = IntAttribute(*element, "verticalspace", 0);
}

void ZBaseStyle::LoadColorTable(ZXmlItem& root) {
  if (Metrics[ZStyleMetrics::NoColor2ForTextAndShapes]) {
    Colors[ZStdColor::Text] = Colors[ZStdColor::Shape] = ZColor(255, 255, 255, 255);
    InvertedColors[ZStdColor::Text] = InvertedColors[ZStdColor::Shape] = ZColor(0, 0, 0, 255);
  } else {
    const ZColor c = MainColors[2];
    const int m = MaxChannel(c);
    ZColor normal, inverted;
    if (m >= 128) {
      normal = c;
      inverted = ZColor(0, 0, 0, c.A);
    } else if (m > 0) {
      normal = ZColor(uint8(c.R * 255 / m), uint8(c.G * 255 / m), uint8(c.B * 255 / m), c.A);
      inverted = c;
    } else {
      normal = ZColor(255, 255, 255, c.A);
      inverted = c;
    }
    Colors[ZStdColor::Text] = Colors[ZStdColor::Shape] = normal;
    InvertedColors[ZStdColor::Text] = InvertedColors[ZStdColor::Shape] = inverted;
  }
  const uint8 v = MaxChannel(Colors[ZStdColor::Text]);
  ZXmlItem& colors = root.GetSubItem(ZStringT<60>("colors"));
  for (int i = ZStdColor::Red; i <= ZStdColor::Blue; ++i) {
    ZColor c;
    c.ParseString(colors.GetAttribute(Key(ZStdColor::Names[i]), ZStringT<60>()));
    Colors[i] = WithValue(c, v);
    InvertedColors[i] = WithValue(c, 128);
    InvertedColors[i].A = Colors[i].A;
  }
  const char* factors[4] = {"disabledalpha", "focusedalpha", "highlightedalpha", "clickedalpha"};
  for (int i = 0; i < 4; ++i) StateAlphas[i] = float(DoubleAttribute(colors, factors[i], 1.0));
}

// --- Configuration

void ZBaseStyle::LoadMainColors(ZXmlItem& item, ZColor (&colors)[5]) {
  for (int i = 0; i < 5; ++i) {
    if (item.HasAttribute(Key(MainColorNames[i]))) {
      colors[i].ParseString(item.GetAttribute().GetString());
    } else if (i < 4) {
      colors[i] = ZColor(0x7F, 0x7F, 0x7F, 255);
    } else {
      colors[i] = ZColor(colors[3].R, colors[3].G, colors[3].B, 0);
    }
  }
}

void ZBaseStyle::LoadConfiguration(ZXmlItem& settings) {
  ZXmlItem& root = *GetResources();
  if (settings.HasAttribute(Key("Resize")))
    root.SetAttribute(Key("Resize"), settings.GetAttribute());
  else
    root.SetAttribute(Key("Resize"), ZVariant(ZStringT<60>("1")));
  ColorScheme = ParseDecimal(settings.GetAttribute(Key("ColorScheme"), ZStringT<60>()));
  PreProcessConfiguration(settings);
  root.SetAttribute(Key("InvertColors"), ZVariant(IntAttribute(settings, "InvertColors", 0)));
  root.SetAttribute(Key("EnableUpperCase"), ZVariant(IntAttribute(settings, "EnableUpperCase", 0)));
  for (const char* name : MainColorNames)
    if (settings.HasAttribute(Key(name))) root.SetAttribute(Key(name), settings.GetAttribute());
}

void ZBaseStyle::SaveConfiguration(ZXmlItem& settings) {
  GetResources();
  for (int i = 0; i < 5; ++i) {
    ZStringT<60> text = ConfiguredMainColors[i].GetString();
    text.LowerCase();
    settings.SetAttribute(Key(MainColorNames[i]), ZVariant(text));
  }
  settings.SetAttribute(Key("InvertColors"), ZVariant(int(InvertColors ? 1 : 0)));
  settings.SetAttribute(Key("EnableUpperCase"), ZVariant(int(UpperCase ? 1 : 0)));
  settings.SetAttribute(Key("Resize"), ZVariant(Resize));
  if (ColorScheme >= 0) settings.SetAttribute(Key("ColorScheme"), ZVariant(int(ColorScheme)));
}

bool ZBaseStyle::IsSameConfiguration(ZXmlItem& settings) {
  if (!(std::fabs(Resize - DoubleAttribute(settings, "Resize", 1.0)) < 1e-10)) return false;
  PreProcessConfiguration(settings);
  if ((InvertColors != 0) != (uint8(IntAttribute(settings, "InvertColors", 0)) != 0)) return false;
  if ((UpperCase != 0) != (uint8(IntAttribute(settings, "EnableUpperCase", 0)) != 0)) return false;
  for (int i = 0; i < 5; ++i) {
    if (!settings.HasAttribute(Key(MainColorNames[i]))) continue;
    ZColor c;
    c.ParseString(settings.GetAttribute().GetString());
    const ZColor& own = ConfiguredMainColors[i];
    if (c.R != own.R || c.G != own.G || c.B != own.B || c.A != own.A) return false;
  }
  return true;
}

void ZBaseStyle::PreProcessConfiguration(ZXmlItem& settings) {
  if (IntAttribute(settings, "SetDefaultColors", 0) == 0 || !settings.HasAttribute(Key("ColorScheme"))) return;
  try {
    ZStringT<60> name = settings.GetAttribute(Key("Style"), ZStringT<60>());
    if (name.IsEmpty()) name = ZStringT<60>("Neon");
    name.CutOffInsideT(ZStringT<60>::CutOffClassificators::AllExceptAlpha());
    ZStringT<60> manager("StyleSettings_");
    manager << name;
    const int index = IntAttribute(settings, "ColorScheme", 0);
    ZXmlItem scheme(ZStringT<60>("preset"));
    if (!LoadColorScheme) throw ZException(ZStringT<60>(), ZStringT<60>("Preset hasn't been found."));
    LoadColorScheme(manager, index, scheme);
    settings += scheme;
  } catch (ZException&) {
    settings.DeleteAttribute(Key("InvertColors"));
    for (const char* c : MainColorNames) settings.DeleteAttribute(Key(c));
  }
}

// --- Colours

uint8 ZBaseStyle::ScaleAlpha(uint8 alpha, ZControlState::Set state) const {
  const uint8 bits = state.GetBits();
  double f = (bits & ZControlState::Enabled) ? 1.0 : double(StateAlphas[0]);
  if (bits & ZControlState::Focused) f *= StateAlphas[1];
  if (bits & ZControlState::Hot) f *= StateAlphas[2];
  if (bits & ZControlState::Pushed) f *= StateAlphas[3];
  const double a = double(alpha) * f;
  return uint8(a >= 255.0 ? 255 : (a > 0 ? int(a) : 0));
}

ZColor ZBaseStyle::GetColor(ZStdColor::Enum colour, ZControl* control, ZControlState::Set state) {
  const int i = int(colour) >= 0 && int(colour) < ZStdColor::Count ? int(colour) : 0;
  if (!control) return Colors[i];
  ZColor c = IsInverted(*control, state) ? InvertedColors[i] : Colors[i];
  c.A = ScaleAlpha(c.A, state);
  return c;
}

ZColor ZBaseStyle::GetInactiveColor(ZControl*) {
  ZColor c = MainColors[4];
  c.A = uint8((128 * c.A + 128) / 256);
  return c;
}

ZColor ZBaseStyle::AdjustColor(ZColor colour, ZControl* control, ZControlState::Set state) {
  colour.A = ScaleAlpha(colour.A, state);
  const bool light = MaxChannel(Colors[ZStdColor::Shape]) > 128;
  const bool inverted = control && IsInverted(*control, state);
  const int target = light != inverted ? 255 : 0;
  const int m = MaxChannel(colour);
  if (std::abs(m - target) >= 140) {
    uint8 h, s, x;
    colour.GetHSV(h, s, x);
    colour.SetHSV(h, s < 128 ? s : 128, uint8(target == 255 ? 255 : 96));
  }
  return colour;
}

bool ZBaseStyle::IsInverted(ZControl& control, ZControlState::Set) {
  return control.Inverted != control.PaintInverted;
}

namespace {
// The tint of value buttons and selectors; selector applies an own alpha
// of 0 as given (transparent).
ZColor ValueColor(ZBaseStyle& style, ZControlValue& control, bool selector) {
  int k = control.ColorizeStrength;
  if (k < 0) k = style.Metrics[ZStyleMetrics::ValueButtonColorize];
  ZColor colour = control.GetColor(ZStdColor::Shape);
  if (k > 0) {
    uint8 h, s, x;
    colour.GetHSV(h, s, x);
    colour.SetHSV(h, s > 64 ? s : 64, x > 64 ? x : 64);
    ZColor tint = style.MainColors[3];
    tint.A = uint8(Clamp255(int64(k) * (tint.A + 1) / 256));
    colour = Blend(WithValue(tint, MaxChannel(colour)), colour);
  }
  ZColor z = control.GetColorizeValue();
  if (z.A) {
    uint8 hz, sz, x, h, s;
    z.GetHSV(hz, sz, x);
    colour.GetHSV(h, s, x);
    z.SetHSV(hz, uint8(((sz + 1) * s) / 256), MaxChannel(colour));
    colour = Blend(z, colour);
  }
  int a = control.OwnAlpha;
  if (a == 0 && !selector) return colour;
  if (a < 0) a = style.Metrics[ZStyleMetrics::ValueButtonAlpha];
  colour.A = uint8(Clamp255((int64(colour.A) + 1) * a / 256));
  return colour;
}
}  // namespace

ZColor ZBaseStyle::GetValueButtonColor(ZControlValue& control) { return ValueColor(*this, control, false); }

ZColor ZBaseStyle::GetSelectorColor(ZSelector& selector) { return ValueColor(*this, selector, true); }

ZColor ZBaseStyle::GetBarMeterColor(ZControl& meter) {
  ZColor colour = meter.GetColor(ZStdColor::Shape);
  const int k = Metrics[ZStyleMetrics::BarMeterColorize];
  if (k == 0) return colour;
  uint8 h, s, x;
  colour.GetHSV(h, s, x);
  const uint8 least = uint8(Clamp255(Metrics[ZStyleMetrics::BarMeterMinLightness]));
  colour.SetHSV(h, s > 64 ? s : 64, x > least ? x : least);
  ZColor tint = MainColors[0];
  tint.A = uint8(Clamp255(int64(k) * (tint.A + 1) / 256));
  return Blend(WithValue(tint, MaxChannel(colour)), colour);
}

// --- Geometry

ZVector2DT<int> ZBaseStyle::Border(ZControl& control, bool flag) {
  if (control.WindowBorder)
    return ZVector2DT<int>(Metrics[ZStyleMetrics::WindowBorderSizeX], Metrics[ZStyleMetrics::WindowBorderSizeY]);
  return GetBorderSize(control.ControlType, flag);
}

void ZBaseStyle::FinishClientRectangle(ZControl& control, ZRectT<int>& rect) {
  if (control.CaptionType != ZCaptionType::None)
    rect.top = GetCaptionHeight(control.ControlType, control.CaptionType, control.WindowBorder);
}

int ZBaseStyle::GetSizeFromClientSize(ZControl& control, char vertical, int clientSize) {
  const ZVector2DT<int> b = Border(control, false);
  return ZClampToInt(int64(clientSize) + 2 * int64(vertical ? b.y : b.x));
}

int ZBaseStyle::GetClientSizeFromSize(ZControl& control, char vertical, int size) {
  const ZVector2DT<int> b = Border(control, false);
  return ZClampToInt(int64(size) - 2 * int64(vertical ? b.y : b.x));
}

void ZBaseStyle::SetupControlClientArea(ZControl& control, ZRectT<int>& outer, ZRectT<int>& inner) {
  const ZVector2DT<int> size = control.GetEffectiveSize();
  const int64 right = int64(size.x) - 1, bottom = int64(size.y) - 1;
  const auto area = [&](ZVector2DT<int> b) {
    return ZRectT<int>(b.x, b.y, ZClampToInt(right - b.x), ZClampToInt(bottom - b.y));
  };
  ZVector2DT<int> b = Border(control, false);
  outer = area(b);
  FinishClientRectangle(control, outer);
  if (!control.WindowBorder) b = GetBorderSize(control.ControlType, true);
  inner = area(b);
  FinishClientRectangle(control, inner);
}

bool ZBaseStyle::IsInsideControlCaption(ZControl& control, const ZVector2DT<int>& point) {
  if (control.CaptionType != ZCaptionType::None)
    return point.y < GetCaptionHeight(control.ControlType, control.CaptionType, false);
  return point.y < GetBorderSize(control.ControlType, true).y;
}

ZVector2DT<int> ZBaseStyle::GetMinimalClientSize(ZControl& control) {
  if (int(control.ControlType) < 0 || int(control.ControlType) >= ZControlType::Count) return ZVector2DT<int>();
  const ZVector2DT<int> b = Border(control, false);
  const int64 x = -2 * int64(b.x), y = -2 * int64(b.y);
  return ZVector2DT<int>(x > 0 ? ZClampToInt(x) : 0, y > 0 ? ZClampToInt(y) : 0);
}

ZVector2DT<int> ZBaseStyle::GetDefaultLayoutBorder(ZControl& control) {
  const int type = int(control.ControlType);
  return type >= 0 && type < ZControlType::Count ? DefaultLayoutBorders[type] : ZVector2DT<int>();
}

ZVector2DT<int> ZBaseStyle::GetCollapsedControlSize(ZControl& control) {
  if (control.CaptionType != ZCaptionType::None)
    return ZVector2DT<int>(0, GetCaptionHeight(control.ControlType, control.CaptionType, control.WindowBorder));
  return ZVector2DT<int>(0, ZClampToInt(2 * int64(GetBorderSize(control.ControlType, true).y)));
}

void ZBaseStyle::SetMinimalSizeAfterCollapse(ZControl& control) {
  control.Size.y = 0;
  control.MinSize.y = 0;
}

ZVector2DT<int> ZBaseStyle::ClientAreaSizeToSize(ZControl& control, ZVector2DT<int> clientSize, char flag) {
  const ZVector2DT<int> b = Border(control, flag != 0);
  const int width = ZClampToInt(int64(clientSize.x) + 2 * int64(b.x));
  if (control.CaptionType != ZCaptionType::None)
    return ZVector2DT<int>(
        width, ZClampToInt(int64(clientSize.y) + b.y +
                           GetCaptionHeight(control.ControlType, control.CaptionType, control.WindowBorder)));
  return ZVector2DT<int>(width, ZClampToInt(int64(clientSize.y) + 2 * int64(b.y)));
}
