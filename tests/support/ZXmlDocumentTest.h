#pragma once
// Helpers for the document tests: documents as std::string, a rich sample
// tree, and tree comparison that reports the first difference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ZStringFormatter.h"

#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"

// The item's attribute names in order, narrowed.
inline std::vector<std::string> AttributeNames(const ZXmlItem& item) {
  std::vector<std::string> names;
  for (const ZAttribute* a = item.GetAttributes().GetFirst(); a; a = a->GetNext())
    names.push_back(Narrow(a->Name.GetString()));
  return names;
}

// Sets and restores the global switch that turns ZBX saves into text XML.
class ZDisableZBXScope {
public:
  explicit ZDisableZBXScope(char value) : Saved(ZXmlItem::DisableZBX) { ZXmlItem::DisableZBX = value; }
  ~ZDisableZBXScope() { ZXmlItem::DisableZBX = Saved; }

private:
  char Saved;
};

// The forms a document can be written in.
enum class ZDocForm { ZBX, ZBXCompressed, XML, XMLMinimal, XMLCompressed, Base64 };

inline const char* FormName(ZDocForm form) {
  switch (form) {
    case ZDocForm::ZBX: return "ZBX";
    case ZDocForm::ZBXCompressed: return "ZBXCompressed";
    case ZDocForm::XML: return "XML";
    case ZDocForm::XMLMinimal: return "XMLMinimal";
    case ZDocForm::XMLCompressed: return "XMLCompressed";
    case ZDocForm::Base64: return "Base64";
  }
  return "?";
}

inline constexpr ZDocForm AllForms[] = {ZDocForm::ZBX,           ZDocForm::ZBXCompressed, ZDocForm::XML,
                                        ZDocForm::XMLMinimal,    ZDocForm::XMLCompressed, ZDocForm::Base64};

inline bool IsTextForm(ZDocForm form) {
  return form == ZDocForm::XML || form == ZDocForm::XMLMinimal || form == ZDocForm::XMLCompressed;
}

inline std::string Save(const ZXmlItem& item, ZDocForm form) {
  ZMemoryStream stream;
  switch (form) {
    case ZDocForm::ZBX: item.SaveZBX(stream, 0); break;
    case ZDocForm::ZBXCompressed: item.SaveZBX(stream, 1); break;
    case ZDocForm::XML: item.SaveXML(stream, 0, 0); break;
    case ZDocForm::XMLMinimal: item.SaveXML(stream, 0, 1); break;
    case ZDocForm::XMLCompressed: item.SaveXML(stream, 1, 0); break;
    case ZDocForm::Base64: return Narrow(item.SaveBASE64());
  }
  return Contents(stream);
}

// The automatic loader over bytes.
inline void LoadBytes(ZXmlItem& item, const std::string& bytes) {
  ZMemoryStream stream;
  Fill(stream, bytes);
  item.Load(stream);
}

// Compares names, attributes (in order) and values; with exactKinds the
// value kinds (integers may come back narrower) and ZVariant::Compare,
// otherwise the text forms.
inline bool SameKindFamily(const ZVariant& a, const ZVariant& b) {
  auto integer = [](ZVariant::Kind k) { return k <= ZVariant::KindInt8; };
  return a.GetKind() == b.GetKind() || (integer(a.GetKind()) && integer(b.GetKind()));
}

inline void ExpectSameTree(const ZXmlItem& a, const ZXmlItem& b, bool exactKinds, const std::string& path = "") {
  const std::string here = path + "/" + Narrow(a.Name);
  ASSERT_EQ(U16(a.Name), U16(b.Name)) << here;
  if (exactKinds) {
    EXPECT_TRUE(SameKindFamily(a.Value, b.Value)) << here;
    EXPECT_EQ(a.Value.Compare(b.Value), 0) << here;
  }
  EXPECT_EQ(U16(a.Value.GetString()), U16(b.Value.GetString())) << here;
  ASSERT_EQ(a.GetAttributes().GetCount(), b.GetAttributes().GetCount()) << here;
  for (const ZAttribute *x = a.GetAttributes().GetFirst(), *y = b.GetAttributes().GetFirst(); x;
       x = x->GetNext(), y = y->GetNext()) {
    EXPECT_EQ(U16(x->Name.GetString()), U16(y->Name.GetString())) << here;
    if (exactKinds) {
      EXPECT_TRUE(SameKindFamily(x->Value, y->Value)) << here << "@" << Narrow(x->Name.GetString());
      EXPECT_EQ(x->Value.Compare(y->Value), 0) << here << "@" << Narrow(x->Name.GetString());
    }
    EXPECT_EQ(U16(x->Value.GetString()), U16(y->Value.GetString())) << here << "@" << Narrow(x->Name.GetString());
  }
  ASSERT_EQ(a.GetChildren().GetCount(), b.GetChildren().GetCount()) << here;
  for (const ZXmlItem *x = a.GetChildren().GetFirst(), *y = b.GetChildren().GetFirst(); x;
       x = x->GetNext(), y = y->GetNext())
    ExpectSameTree(*x, *y, exactKinds, here);
}

// A tree with every variant kind, attributes, nesting, non-ASCII text and
// empty values. Item values hold no whitespace runs at their ends (text
// XML trims them); attribute values keep theirs.
inline void FillSampleTree(ZXmlItem& root) {
  root.Name = "Settings";
  root.SetAttribute("Version", ZVariant(int(3)));
  root.SetAttribute("Flag", ZVariant(char(1)));
  root.SetAttribute("Empty", ZVariant(ZStringT<60>()));
  root.SetAttribute("Spaces", ZVariant(ZStringT<60>("  lead, trail  \t")));
  root.SetAttribute("Escapes", ZVariant(ZStringT<60>("a&b<c>d'e\"f\ng")));
  root.SetAttribute("Unicode", ZVariant(Z16(u"caf\u00E9 \u20AC \u4E2D\u6587 \U0001F3B5")));
  root.SetAttribute("Latin1", ZVariant(Z16(u"\u0080\u00BF\u00FF")));
  ZXmlItem& numbers = root.GetSubItem("Numbers");
  numbers.SetAttribute("i8", ZVariant(char(-5)));
  numbers.SetAttribute("i16", ZVariant(short(-300)));
  numbers.SetAttribute("i32", ZVariant(int(40000)));
  numbers.SetAttribute("i64", ZVariant(int64(1) << 40));
  numbers.SetAttribute("i64min", ZVariant(int64(INT64_MIN)));
  numbers.SetAttribute("f", ZVariant(0.25f));
  numbers.SetAttribute("d", ZVariant(-1234.5678));
  numbers.Value = ZVariant(2.5);
  ZXmlItem& data = root.GetSubItem("Data");
  const unsigned char bytes[] = {0, 1, 2, 0xFE, 0xFF, '<', '&'};
  data.SetValue(bytes, sizeof bytes, 0);
  ZXmlItem& packed = root.GetSubItem("Packed");
  std::string long_(3000, 'x');
  packed.SetValue(long_.data(), int64(long_.size()), 1);
  ZXmlItem& text = root.GetSubItem("Text");
  text.Value = Z16(u"Grü\u00DFe & <tags>, line one\nline two");
  ZXmlItem& deep = root.GetSubItem("Level1").GetSubItem("Level2").GetSubItem("Level3");
  deep.SetAttribute("at", ZVariant(ZStringT<60>("bottom")));
  deep.GetSubItem("Leaf");
  for (int i = 0; i < 3; ++i) {
    auto* preset = new ZXmlItem("Preset");
    root.AddChild(preset);
    preset->SetAttribute("Name", ZVariant(ZStringT<60>::Format("Preset {0}").arg(i).GetString()));
    preset->SetAttribute("Name", ZVariant(ZStringT<60>::Format("Renamed {0}").arg(i).GetString()));
  }
  root.GetSubItem("EmptyItem");
}
