#include "data/ZXmlItem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/ZKeywordFilter.h"
#include "core/ZRand.h"
#include "core/ZThread.h"
#include "data/ZMemoryStream.h"
#include "graphics/ZColor.h"
#include "graphics/ZVector2D.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"
#include "support/ZXmlDocumentTest.h"

namespace {

// Builds a tree from "A(B(C),D)": names, children in parentheses.
std::unique_ptr<ZXmlItem> Tree(const std::string& spec) {
  auto root = std::make_unique<ZXmlItem>();
  std::vector<ZXmlItem*> open;
  ZXmlItem* last = nullptr;
  std::string name;
  auto flush = [&] {
    if (name.empty()) return;
    if (open.empty()) {
      root->Name = ZStringT<60>(name.c_str());
      last = root.get();
    } else {
      last = new ZXmlItem(ZStringT<60>(name.c_str()));
      open.back()->AddChild(last);
    }
    name.clear();
  };
  for (char c : spec) {
    if (c == '(') {
      flush();
      open.push_back(last);
    } else if (c == ')') {
      flush();
      open.pop_back();
    } else if (c == ',') {
      flush();
    } else {
      name += c;
    }
  }
  flush();
  return root;
}

// The shape of a tree in the notation Tree reads.
std::string Shape(const ZXmlItem& item) {
  std::string out = Narrow(item.Name);
  if (const ZXmlItem* child = item.GetChildren().GetFirst()) {
    out += '(';
    for (; child; child = child->GetNext()) {
      out += Shape(*child);
      if (child->GetNext()) out += ',';
    }
    out += ')';
  }
  return out;
}

std::string Text(const ZXmlItem& item, const char* attribute) { return Narrow(item.GetAttribute(ZStringT<60>(attribute), "-")); }

// A child of item by index.
ZXmlItem& Child(const ZXmlItem& item, int index) {
  ZXmlItem* child = item.GetChildren().GetFirst();
  while (index-- > 0) child = child->GetNext();
  return *child;
}

struct TestGradient {
  enum Enum { Vertical, VerticalInverted, Horizontal };
  static constexpr const char* Names[4] = {"Vertical", "Vertical inverted", "Horizontal", nullptr};
};

// A table sized by its count, without a null entry.
struct TestFill {
  enum Enum { Stretch, Pattern, LastOne };
  static constexpr int Count = 3;
  static constexpr const char* Names[Count] = {"Stretch", "Pattern", "Last one"};
};

}  // namespace

TEST(ZXmlItem, NewItem) {
  const ZXmlItem item("root");
  EXPECT_EQ(Narrow(item.Name), "root");
  EXPECT_TRUE(item.Value.IsEmpty());
  EXPECT_EQ(item.GetParent(), nullptr);
  EXPECT_EQ(item.GetAttributes().GetCount(), 0);
  EXPECT_EQ(item.GetChildren().GetCount(), 0);
  EXPECT_EQ(item.GetFlags(), 0);
}

TEST(ZXmlItem, SetAttributeReplacesByNameIgnoringCase) {
  ZXmlItem item;
  item.SetAttribute("first", 1);
  item.SetAttribute("Size", 2);
  item.SetAttribute("last", 3);
  item.SetAttribute("SIZE", "second");
  EXPECT_EQ(AttributeNames(item), (std::vector<std::string>{"first", "Size", "last"}));
  EXPECT_EQ(Text(item, "size"), "second");
  // Diacritics are not folded by the hashed names.
  item.SetAttribute(ZStringT<60>(u"\u00E9", -1), 4);
  item.SetAttribute("e", 5);
  EXPECT_EQ(item.GetAttributes().GetCount(), 5);
}

TEST(ZXmlItem, AttributeQueriesAndCache) {
  ZXmlItem item;
  item.SetAttribute("Gain", 0.5);
  item.SetAttribute("Mode", "Fast");
  ASSERT_TRUE(item.HasAttribute("gain"));
  EXPECT_EQ(item.GetAttribute().GetDouble(), 0.5);
  // Queries other than HasAttribute leave the cache alone.
  EXPECT_EQ(Text(item, "Mode"), "Fast");
  EXPECT_EQ(Text(item, "Missing"), "-");
  EXPECT_EQ(item.GetExistingAttribute("MODE").GetKind(), ZVariant::KindString);
  EXPECT_EQ(item.GetAttribute().GetDouble(), 0.5);

  EXPECT_FALSE(item.HasAttribute("Missing"));
  EXPECT_EQ(CatchZ([&] { item.GetAttribute(); }),
            (ZCaught{"There is no attribute in the cache. Previous call to HasAttribute probably did not succeed.", 0}));
  EXPECT_EQ(CatchZ([&] { item.GetExistingAttribute("Size"); }),
            (ZCaught{"Could not find required attribute (Size).", 0}));

  ASSERT_TRUE(item.HasAttribute("Mode"));
  item.DeleteAttribute("Mode");
  item.DeleteAttribute("Mode");  // nothing left to delete
  EXPECT_EQ(AttributeNames(item), (std::vector<std::string>{"Gain"}));
  EXPECT_THROW(item.GetAttribute(), ZException);
}

// Attributes are deleted at their chain's ends and inside it, and the ones
// set afterwards go after the last one left.
TEST(ZXmlItem, DeletingAttributesAnywhereKeepsTheRestInOrder) {
  struct Case {
    std::vector<const char*> deleted;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"c"}, {"a", "b", "d"}},
      {{"a"}, {"b", "c", "d"}},
      {{"b"}, {"a", "c", "d"}},
      {{"c", "b"}, {"a", "d"}},
      {{"a", "b", "c"}, {"d"}},
      {{"c", "a", "b"}, {"d"}},
  };
  for (const Case& c : cases) {
    ZXmlItem item;
    for (const char* name : {"a", "b", "c"}) item.SetAttribute(ZStringT<60>(name), 1);
    for (const char* name : c.deleted) item.DeleteAttribute(ZStringT<60>(name));
    item.SetAttribute("d", 2);
    EXPECT_EQ(AttributeNames(item), c.expected);
    EXPECT_EQ(item.GetAttributes().GetCount(), int(c.expected.size()));
    EXPECT_EQ(item.GetAttributes().GetLast()->Value.GetInt32(), 2);
  }
}

TEST(ZXmlItem, AttributeEnumAndParsedValues) {
  ZXmlItem item;
  item.SetAttribute("g1", "horizontal");
  item.SetAttribute("g2", "Unknown");
  item.SetAttribute("g3", "");
  EXPECT_EQ(item.GetAttributeEnum<TestGradient>("g1", TestGradient::VerticalInverted), TestGradient::Horizontal);
  EXPECT_EQ(item.GetAttributeEnum<TestGradient>("g2", TestGradient::Horizontal), TestGradient::Vertical);
  EXPECT_EQ(item.GetAttributeEnum<TestGradient>("g3", TestGradient::Horizontal), TestGradient::Vertical);
  EXPECT_EQ(item.GetAttributeEnum<TestGradient>("none", TestGradient::VerticalInverted),
            TestGradient::VerticalInverted);
  // The last name of a counted table is read too.
  item.SetAttribute("f1", "last one");
  EXPECT_EQ(item.GetAttributeEnum<TestFill>("f1", TestFill::Stretch), TestFill::LastOne);
  // An enumeration with its own reading falls back to its own enumerator.
  item.SetAttribute("p1", "critical");
  item.SetAttribute("p2", "Criticals");
  EXPECT_EQ(item.GetAttributeEnum<ZThread::Priority>("p1", ZThread::Priority::Low), ZThread::Priority::Critical);
  EXPECT_EQ(item.GetAttributeEnum<ZThread::Priority>("p2", ZThread::Priority::Low), ZThread::Priority::Normal);
  EXPECT_EQ(item.GetAttributeEnum<ZThread::Priority>("none", ZThread::Priority::Low), ZThread::Priority::Low);

  struct ColorCase {
    const char* text;
    ZColor expected;
  };
  const ColorCase colors[] = {
      {"FF000080", {255, 0, 0, 128}}, {"00ff00", {0, 255, 0, 255}},  {"12zz", {0, 0, 0x12, 255}},
      {"1234567x", {1, 0x23, 0x45, 0x67}}, {"", {0, 0, 0, 255}}, {"fFfFfFfF", {255, 255, 255, 255}},
  };
  for (const auto& c : colors) {
    item.SetAttribute("c", c.text);
    const ZColor got = item.GetAttributeAsString<ZColor>("c", ZColor(9, 9, 9, 9));
    EXPECT_EQ(std::vector<int>({got.R, got.G, got.B, got.A}),
              std::vector<int>({c.expected.R, c.expected.G, c.expected.B, c.expected.A}))
        << c.text;
  }
  const ZColor fallback = item.GetAttributeAsString<ZColor>("none", ZColor(1, 2, 3, 4));
  EXPECT_EQ(fallback.A, 4);

  struct PointCase {
    ZVariant value;
    int x, y;
  };
  const PointCase points[] = {
      {ZVariant(ZVector2DT<int>(3, -4)), 3, -4}, {ZVariant("7"), 7, 0}, {ZVariant("x,5"), 0, 0},
      {ZVariant("10;20"), 10, 20}, {ZVariant("10;"), 10, 0}, {ZVariant(5), 5, 0},
  };
  for (const auto& p : points) {
    item.SetAttribute("p", p.value);
    const auto got = item.GetAttributeAsString<ZVector2DT<int>>("p", ZVector2DT<int>(8, 8));
    EXPECT_EQ(got.x, p.x) << Narrow(p.value.GetString());
    EXPECT_EQ(got.y, p.y) << Narrow(p.value.GetString());
  }
  EXPECT_EQ(item.GetAttributeAsString<ZVector2DT<int>>("none", ZVector2DT<int>(8, 9)).y, 9);
}

TEST(ZXmlItem, SubItemsOnDemand) {
  ZXmlItem item("root");
  EXPECT_EQ(item.GetExistingSubItem("Band"), nullptr);
  EXPECT_EQ(item.GetChildren().GetCount(), 0);
  EXPECT_EQ(CatchZ([&] { item.GetExistingSubItemOrException("Band"); }),
            (ZCaught{"Could not find required subitem (Band).", 0}));

  ZXmlItem& band = item.GetSubItem("Band");
  EXPECT_EQ(band.GetParent(), &item);
  EXPECT_EQ(&item.GetSubItem("BAND"), &band);
  EXPECT_EQ(item.GetExistingSubItem("band"), &band);
  EXPECT_EQ(&item.GetExistingSubItemOrException("Band"), &band);
  EXPECT_EQ(item.GetChildren().GetCount(), 1);

  ASSERT_TRUE(item.HasSubItem("band"));
  EXPECT_EQ(&item.GetSubItem(), &band);
  EXPECT_FALSE(item.HasSubItem("Other"));
  EXPECT_EQ(CatchZ([&] { item.GetSubItem(); }),
            (ZCaught{"There is no subitem in the cache. Previous call to HasSubItem probably did not succeed.", 0}));
}

TEST(ZXmlItem, SubItemsByAttributeAndValue) {
  ZXmlItem item;
  ZXmlItem& first = item.GetSubItem("Slot");
  first.SetAttribute("Index", "4");
  ZXmlItem& second = item.GetSubItem("Slot", "Index", ZVariant("5"));
  EXPECT_NE(&first, &second);
  // The int32 5 finds the text 5.
  EXPECT_EQ(&item.GetSubItem("slot", "index", 5), &second);
  EXPECT_EQ(item.GetExistingSubItem("Slot", "Index", ZVariant(4.0)), &first);
  EXPECT_EQ(item.GetExistingSubItem("Slot", "Index", 6), nullptr);
  ZXmlItem& made = item.GetSubItem("Slot", "Index", 6);
  EXPECT_EQ(made.GetExistingAttribute("Index").GetKind(), ZVariant::KindInt32);
  EXPECT_EQ(item.GetChildren().GetCount(), 3);

  first.Value = ZVariant("Value");
  second.Value = ZVariant(12);
  EXPECT_EQ(item.GetExistingSubItemWithValue("Slot", "Value"), &first);
  EXPECT_EQ(item.GetExistingSubItemWithValue("Slot", "value"), nullptr);  // case kept
  EXPECT_EQ(item.GetExistingSubItemWithValue("Slot", "12"), &second);
}

TEST(ZXmlItem, DeleteSubItems) {
  auto tree = Tree("R(a,A,b,a(x),c,a)");
  ASSERT_TRUE(tree->HasSubItem("c"));
  tree->DeleteSubItems("a");
  EXPECT_EQ(Shape(*tree), "R(b,c)");
  EXPECT_EQ(Narrow(tree->GetSubItem().Name), "c");
  tree->GetSubItem("b").Delete();
  EXPECT_EQ(Shape(*tree), "R(c)");
  ASSERT_TRUE(tree->HasSubItem("c"));
  tree->DeleteAllSubItems();
  EXPECT_EQ(Shape(*tree), "R");
  EXPECT_THROW(tree->GetSubItem(), ZException);
}

TEST(ZXmlItem, DeleteOfARootDoesNothing) {
  // A root may live on the stack: Delete must not destroy it.
  ZXmlItem root("r");
  root.GetSubItem("a");
  root.Delete();
  EXPECT_EQ(Narrow(root.Name), "r");
  EXPECT_EQ(root.GetChildren().GetCount(), 1);
}

TEST(ZXmlItem, HasSubItemRecursiveSearchesDepthFirst) {
  auto tree = Tree("A(B(C),C,D(E))");
  ASSERT_TRUE(tree->HasSubItemRecursive("c"));
  ZXmlItem& b = Child(*tree, 0);
  EXPECT_EQ(&tree->GetSubItem(), &Child(b, 0));
  EXPECT_EQ(&b.GetSubItem(), &Child(b, 0));  // cached on the way
  ASSERT_TRUE(tree->HasSubItemRecursive("E"));
  EXPECT_EQ(&tree->GetSubItem(), &Child(Child(*tree, 2), 0));
  EXPECT_THROW(b.GetSubItem(), ZException);  // searched without a hit
  EXPECT_FALSE(tree->HasSubItemRecursive("A"));
  EXPECT_FALSE(Tree("A")->HasSubItemRecursive("A"));
}

TEST(ZXmlItem, CountsBelow) {
  auto tree = Tree("Presets(Preset,Folder(Preset,Preset(Preset)),preset,Other)");
  EXPECT_EQ(tree->GetSubItemCountRecursive("PRESET"), 5);
  EXPECT_EQ(tree->GetSubItemCountRecursive("Presets"), 0);
  const char* names[][2] = {{"Bass one", "john"}, {"Lead", "JOHN"}, {"Lead", "mary"}, {nullptr, "john"},
                            {"Pad", nullptr}};
  int i = 0;
  ZXmlItem::IteratorRecursive it;
  it.Reset(*tree);
  while (++it) {
    if (it->Name.Compare(ZStringT<60>("Preset")) != 0) continue;
    if (names[i][0]) it->SetAttribute("Name", names[i][0]);
    if (names[i][1]) it->SetAttribute("Author", names[i][1]);
    ++i;
  }
  ASSERT_EQ(i, 5);
  struct Case {
    const char* filter;
    int expected;
  };
  const Case cases[] = {{"", 5}, {"lead", 2}, {"lead&john", 1}, {"bass|mary", 2}, {"pad ", 1}, {" john", 3}};
  for (const auto& c : cases) {
    ZKeywordFilter filter;
    filter.Initialize(c.filter);
    EXPECT_EQ(tree->GetSubItemCountRecursiveSearch("preset", "Name", "Author", filter), c.expected) << c.filter;
  }
}

TEST(ZXmlItem, Iterators) {
  auto tree = Tree("A(B(C),D)");
  std::vector<std::string> walk;
  ZXmlItem::IteratorRecursive recursive;
  recursive.Reset(*tree);
  while (++recursive) walk.push_back(Narrow(recursive->Name));
  EXPECT_EQ(walk, (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_FALSE(++recursive);

  // The start item's own siblings are not part of the walk.
  walk.clear();
  recursive.Reset(Child(*tree, 0));
  while (++recursive) walk.push_back(Narrow(recursive->Name));
  EXPECT_EQ(walk, (std::vector<std::string>{"B", "C"}));
  auto single = Tree("S");
  recursive.Reset(*single);
  EXPECT_TRUE(++recursive);
  EXPECT_EQ(recursive.GetItem(), single.get());
  EXPECT_FALSE(++recursive);

  auto resources = Tree("R(resource,resourceX,myresource,Resources,res,resource)");
  ZXmlItem::IteratorPrefix prefix;
  prefix.Reset(*resources, "resource");
  walk.clear();
  while (++prefix) walk.push_back(Narrow(prefix->Name));
  EXPECT_EQ(walk, (std::vector<std::string>{"resource", "resourceX", "Resources", "resource"}));
  EXPECT_FALSE(++prefix);

  ZXmlItem::IteratorName named;
  named.Reset(*resources, "RESOURCE");
  walk.clear();
  while (++named) walk.push_back(Narrow((*named).Name));
  EXPECT_EQ(walk, (std::vector<std::string>{"resource", "resource"}));
  named.Reset(*resources, "none");
  EXPECT_FALSE(++named);
  EXPECT_EQ(named.GetItem(), nullptr);
}

TEST(ZXmlItem, SortByAttributeIsStableAndPutsMissingFirst) {
  // The empty text stands for a missing attribute.
  const ZStringT<60> keys[] = {"b", "", "A", "a", "c", "", Z16(u"\u00C4")};
  auto build = [&] {
    auto tree = Tree("R(1,2,3,4,5,6,7)");
    for (int i = 0; i < 7; ++i)
      if (!keys[i].IsEmpty()) Child(*tree, i).SetAttribute("n", keys[i]);
    return tree;
  };
  auto tree = build();
  tree->SortByAttribute("N");
  EXPECT_EQ(Shape(*tree), "R(2,6,3,4,7,1,5)");
  // The chain's own sort orders the same way.
  auto bubbled = build();
  ZXmlItemComparatorByAttribute comparator("n");
  bubbled->GetChildren().BubbleSort(comparator);
  EXPECT_EQ(Shape(*bubbled), Shape(*tree));
}

TEST(ZXmlItem, MoveItem) {
  auto tree = Tree("R(a,b,c)");
  tree->GetChildren().MoveItem(0, 5);
  EXPECT_EQ(Shape(*tree), "R(b,c,a)");
  tree->GetChildren().MoveItem(2, 0);
  EXPECT_EQ(Shape(*tree), "R(a,b,c)");
  EXPECT_EQ(Child(*tree, 2).GetParent(), tree.get());
}

TEST(ZXmlItem, CopyAssignAndAppend) {
  auto source = Tree("S(x(y),z)");
  source->Value = ZVariant(3);
  source->SetAttribute("a", 1);
  Child(*source, 0).SetAttribute("deep", "yes");
  Child(Child(*source, 0), 0).SetValue("\x01\x02", 2, 0);

  auto target = Tree("T(old(older))");
  ZXmlItem& slot = target->GetSubItem("old");
  slot.SetFlags(3);
  slot = *source;
  EXPECT_EQ(Shape(*target), "T(S(x(y),z))");
  EXPECT_EQ(slot.GetParent(), target.get());
  EXPECT_EQ(slot.GetFlags(), 0);
  EXPECT_EQ(slot.CompareTheEntireXML(*source), 0);
  EXPECT_EQ(Text(Child(slot, 0), "deep"), "yes");
  source.reset();  // the copy owns everything it holds
  EXPECT_EQ(Narrow(Child(Child(slot, 0), 0).Value.GetString()), "$AQI=");

  // Assigning a part of the same tree, in either direction.
  ZXmlItem& x = Child(slot, 0);
  slot = x;
  EXPECT_EQ(Shape(*target), "T(x(y))");
  ZXmlItem& y = Child(Child(*target, 0), 0);
  y = *target;
  EXPECT_EQ(Shape(*target), "T(x(T(x(y))))");

  ZXmlItem copy(*target);
  EXPECT_EQ(copy.GetParent(), nullptr);
  EXPECT_EQ(copy.CompareTheEntireXML(*target), 0);

  ZXmlItem into("I");
  into.SetAttribute("a", 2);
  into.SetAttribute("b", 3);
  into.AddChild(new ZXmlItem("mine"));
  ZXmlItem other("O");
  other.SetAttribute("A", 1);
  other.AddChild(new ZXmlItem("theirs"));
  into += other;
  EXPECT_EQ(Shape(into), "I(mine,theirs)");
  EXPECT_EQ(AttributeNames(into), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Text(into, "a"), "1");
  EXPECT_EQ(Text(into, "b"), "3");
  into += into;
  EXPECT_EQ(Shape(into), "I(mine,theirs,mine,theirs)");

  into.Clear();
  EXPECT_EQ(Shape(into), "I");
  EXPECT_EQ(into.GetAttributes().GetCount(), 0);
  EXPECT_TRUE(into.Value.IsEmpty());
}

TEST(ZXmlItem, CompareTheEntireXML) {
  auto make = [] {
    auto tree = Tree("R(a(b),c)");
    tree->SetAttribute("x", 1);
    tree->SetAttribute("y", "two");
    Child(*tree, 0).SetAttribute("z", 3.5);
    return tree;
  };
  auto a = make(), b = make();
  EXPECT_EQ(a->CompareTheEntireXML(*a), 0);
  EXPECT_EQ(a->CompareTheEntireXML(*b), 0);
  Child(*b, 0).SetAttribute("z", 3.25);
  EXPECT_NE(a->CompareTheEntireXML(*b), 0);

  auto reordered = Tree("r(A(B),C)");  // names ignore case
  reordered->SetAttribute("y", "two");
  reordered->SetAttribute("x", char(1));  // values compare across kinds
  Child(*reordered, 0).SetAttribute("Z", "3.5");
  EXPECT_EQ(a->CompareTheEntireXML(*reordered), 0);

  auto extra = make();
  Child(*extra, 1).AddChild(new ZXmlItem("d"));
  EXPECT_EQ(a->CompareTheEntireXML(*extra), 1);
  auto renamed = make();
  renamed->SetAttribute("w", 1);
  renamed->DeleteAttribute("x");
  EXPECT_EQ(a->CompareTheEntireXML(*renamed), 1);
  auto valued = make();
  Child(*valued, 1).Value = ZVariant("v");
  EXPECT_NE(a->CompareTheEntireXML(*valued), 0);
}

TEST(ZXmlItem, ValuesIntoCallerMemory) {
  ZXmlItem item;
  item.SetValue("\x01\x02\x03", 3, 0);
  struct Case {
    int mode;
    const char* expected;
  };
  const Case cases[] = {{1, "\x01\x02\x03\x77\x77"}, {2, "\x01\x02\x03\x00\x00"}};
  for (const auto& c : cases) {
    char destination[5];
    std::memset(destination, 0x77, sizeof destination);
    EXPECT_EQ(item.GetValue(destination, 5, 0, c.mode), 3);
    EXPECT_EQ(std::string(destination, 5), std::string(c.expected, 5)) << c.mode;
  }
  char destination[5] = {};
  EXPECT_EQ(CatchZ([&] { item.GetValue(destination, 5, 0, 0); }),
            (ZCaught{"Value doesn't have correct format.", 0}));
  EXPECT_EQ(item.GetValue(destination, 2, 0, 0), 2);
  EXPECT_EQ(item.GetValue(destination, 0, 0, 0), 0);

  // Compressed values and values held as text come back as bytes.
  const std::string data = TestBytes(5000);
  item.SetValue(data.data(), (long long)data.size(), 1);
  std::string out(data.size(), '\0');
  EXPECT_EQ(item.GetValue(out.data(), int(out.size()), 0, 0), int(data.size()));
  EXPECT_EQ(out, data);
  item.Value = ZVariant("$AQID");
  EXPECT_EQ(item.GetValue(destination, 3, 1, 0), 3);
  EXPECT_EQ(std::string(destination, 3), "\x01\x02\x03");

  ZXmlItem empty;
  std::memset(destination, 0x77, sizeof destination);
  EXPECT_EQ(empty.GetValue(destination, 5, 0, 0), 0);
  EXPECT_EQ(destination[0], 0x77);
  EXPECT_EQ(empty.GetValue(destination, 5, 0, 1), 0);
  EXPECT_EQ(std::string(destination, 5), std::string(5, '\0'));

  ZXmlItem number;
  number.Value = ZVariant(5);
  EXPECT_EQ(CatchZ([&] { number.GetValue(destination, 5, 0, 2); }), (ZCaught{"Not a buffer variant.", 0}));
  ZMemoryStream stream;
  EXPECT_EQ(CatchZ([&] { number.GetValue(stream, 0); }), (ZCaught{"Not a buffer variant.", 0}));
}

TEST(ZXmlItem, ValuesIntoStreams) {
  ZXmlItem item;
  item.SetValue("abc", 3, 1);
  ZMemoryStream stream;
  item.GetValue(stream, 0);
  EXPECT_EQ(Contents(stream), "abc");
  EXPECT_EQ(stream.GetPosition(), 0);  // rewound
  // A stream that cannot seek back keeps its position.
  ZTestSink sink;
  item.GetValue(sink, 0);
  EXPECT_EQ(sink.All(), "abc");
  ZTestSink untouched;
  ZXmlItem().GetValue(untouched, 0);
  EXPECT_TRUE(untouched.Writes.empty());
  item.SetValue("abc", 0, 0);
  EXPECT_TRUE(item.Value.IsEmpty());
}

TEST(ZXmlItem, DeepTreesNeedNoRecursion) {
  // Damaged documents may nest without limit.
  constexpr int Depth = 150000;
  auto root = std::make_unique<ZXmlItem>("level");
  ZXmlItem* leaf = root.get();
  for (int i = 0; i < Depth; ++i) leaf = &leaf->GetSubItem("level");
  leaf->SetAttribute("bottom", 1);
  EXPECT_EQ(root->GetSubItemCountRecursive("level"), Depth);
  EXPECT_FALSE(root->HasSubItemRecursive("missing"));
  ZXmlItem copy(*root);
  EXPECT_EQ(copy.CompareTheEntireXML(*root), 0);
  ZXmlItem::IteratorRecursive walk;
  walk.Reset(copy);
  int visited = 0;
  while (++walk) ++visited;
  EXPECT_EQ(visited, Depth + 1);
  copy.RandomMerge(*root, 1);
  root->Clear();
  EXPECT_EQ(root->GetChildren().GetCount(), 0);
}

namespace {

using ZGlobalRand = ZRandT<ZRandBase, unsigned int>;

// The draws a seed gives, as the states after each step.
std::vector<uint64> Draws(uint64 seed, int count) {
  std::vector<uint64> states;
  for (int i = 0; i < count; ++i) states.push_back(ZGlobalRand::Step(seed));
  return states;
}

bool Bit16(uint64 state) { return (state >> 16) & 1; }
int Choice(uint64 state) { return int((state >> 16) & 7); }

// The first seed whose draws satisfy the test.
template <class Test>
uint64 FindSeed(int count, Test test) {
  for (uint64 seed = 1;; ++seed)
    if (test(Draws(seed, count))) return seed;
}

// Runs a merge from seed and returns the number of draws it made.
int Merge(ZXmlItem& self, ZXmlItem& other, char recursive, uint64 seed) {
  ZGlobalRand::Global = seed;
  self.RandomMerge(other, recursive);
  uint64 state = seed;
  for (int n = 0; n < 100; ++n) {
    if (state == ZGlobalRand::Global) return n;
    ZGlobalRand::Step(state);
  }
  return -1;
}

struct MergePair {
  std::unique_ptr<ZXmlItem> self, other;
};

MergePair FlatPair() {
  MergePair p{Tree("R(a)"), Tree("R(a,c(deep))")};
  p.self->Value = ZVariant("mine");
  p.other->Value = ZVariant("theirs");
  Child(*p.self, 0).SetAttribute("x", 1);
  Child(*p.other, 0).SetAttribute("x", 2);
  p.other->SetAttribute("y", 3);
  return p;
}

}  // namespace

TEST(ZXmlItem, RandomMergeTakesEverything) {
  // Draws: value, choice for a, leftover c, attribute y.
  const uint64 seed = FindSeed(4, [](const std::vector<uint64>& d) {
    return Bit16(d[0]) && Choice(d[1]) == 1 && Bit16(d[2]) && uint32(d[3] >> 16) % 3 == 0;
  });
  MergePair p = FlatPair();
  EXPECT_EQ(Merge(*p.self, *p.other, 0, seed), 4);
  EXPECT_EQ(Narrow(p.self->Value.GetString()), "theirs");
  EXPECT_EQ(Shape(*p.self), "R(a,c)");  // leftovers come without children
  EXPECT_EQ(Text(Child(*p.self, 0), "x"), "2");
  EXPECT_EQ(Text(*p.self, "y"), "3");
  EXPECT_EQ(Shape(*p.other), "R(c(deep))");  // the match was consumed
}

TEST(ZXmlItem, RandomMergeKeepsEverything) {
  const uint64 seed = FindSeed(4, [](const std::vector<uint64>& d) {
    return !Bit16(d[0]) && Choice(d[1]) == 0 && !Bit16(d[2]) && uint32(d[3] >> 16) % 3 != 0;
  });
  MergePair p = FlatPair();
  EXPECT_EQ(Merge(*p.self, *p.other, 1, seed), 4);
  EXPECT_EQ(Narrow(p.self->Value.GetString()), "mine");
  EXPECT_EQ(Shape(*p.self), "R(a)");
  EXPECT_EQ(Text(Child(*p.self, 0), "x"), "1");
  EXPECT_EQ(Text(*p.self, "y"), "-");
  EXPECT_EQ(Shape(*p.other), "R(c(deep))");
}

TEST(ZXmlItem, RandomMergeOfTwins) {
  auto twins = [] {
    MergePair p{Tree("R(a(one),a(two))"), Tree("R(a(nine))")};
    return p;
  };
  // Choice 2 with a twin, then a coin: the child goes...
  const uint64 drop = FindSeed(3, [](const std::vector<uint64>& d) { return Choice(d[1]) == 2 && Bit16(d[2]); });
  MergePair p = twins();
  EXPECT_EQ(Merge(*p.self, *p.other, 1, drop), 3);
  EXPECT_EQ(Shape(*p.self), "R(a(two))");
  EXPECT_EQ(Shape(*p.other), "R");
  // ... or a copy of the match joins at the end.
  const uint64 copy = FindSeed(3, [](const std::vector<uint64>& d) { return Choice(d[1]) == 2 && !Bit16(d[2]); });
  p = twins();
  EXPECT_EQ(Merge(*p.self, *p.other, 1, copy), 3);
  EXPECT_EQ(Shape(*p.self), "R(a(one),a(two),a(nine))");
}

TEST(ZXmlItem, RandomMergeRecursive) {
  auto pair = [] {
    MergePair p{Tree("R(a(b))"), Tree("R(a(b,e))")};
    Child(*p.self, 0).Value = ZVariant("x");
    Child(*p.other, 0).Value = ZVariant("y");
    Child(Child(*p.other, 0), 0).SetAttribute("k", 7);
    return p;
  };
  // Root value, choice 3 for a; inside a: value, choice 1 for b, leftover
  // e; back at the root nothing is left.
  const uint64 seed = FindSeed(5, [](const std::vector<uint64>& d) {
    return Choice(d[1]) == 3 && Bit16(d[2]) && Choice(d[3]) == 1 && Bit16(d[4]);
  });
  MergePair p = pair();
  EXPECT_EQ(Merge(*p.self, *p.other, 1, seed), 5);
  EXPECT_EQ(Shape(*p.self), "R(a(b,e))");
  EXPECT_EQ(Narrow(Child(*p.self, 0).Value.GetString()), "y");
  EXPECT_EQ(Text(Child(Child(*p.self, 0), 0), "k"), "7");
  EXPECT_EQ(Shape(*p.other), "R");
  // Without recursion the same choice leaves a as it was.
  p = pair();
  EXPECT_EQ(Merge(*p.self, *p.other, 0, seed), 2);
  EXPECT_EQ(Narrow(Child(*p.self, 0).Value.GetString()), "x");
}

TEST(ZXmlItem, ItemsAndAttributesComeFromTheirPools) {
  ZXmlItem* a = new ZXmlItem("a");
  delete a;
  ZXmlItem* b = new ZXmlItem("b");
  EXPECT_EQ(a, b);  // last freed, first reused
  delete b;
  auto* attribute = new ZAttribute("n", 1);
  delete attribute;
  auto* again = new ZAttribute("m", 2);
  EXPECT_EQ(again, attribute);
  delete again;
}

namespace {

// A loaded document big enough to fill several memory blocks, each
// parameter with a long text that lives on the heap.
std::unique_ptr<ZXmlItem> LoadedDocument(int parameters) {
  std::string text = "<State>";
  for (int i = 0; i < parameters; ++i)
    text += "<P ID=\"p" + std::to_string(i) + "\" Note=\"a text longer than the inline room " + std::to_string(i) +
            "\"/>";
  text += "</State>";
  auto root = std::make_unique<ZXmlItem>();
  ZMemoryStream stream;
  stream.Write(text.data(), int64(text.size()));
  stream.Seek(0, ZStream::Begin);
  root->Load(stream);
  return root;
}

}  // namespace

// Items and attributes taken out of a loaded document stay whole after the
// document is gone, wherever they were moved to.
TEST(ZXmlItem, MovedItemsAndAttributesOutliveTheirDocument) {
  std::unique_ptr<ZXmlItem> source = LoadedDocument(2000);
  ASSERT_EQ(source->GetChildren().GetCount(), 2000);
  ZXmlItem target("Target");
  // A child from the middle, unlinked and kept.
  ZXmlItem* middle = source->GetChildren().GetFirst();
  for (int i = 0; i < 1000; ++i) middle = middle->GetNext();
  source->GetChildren().Delete(*middle, 1);
  target.AddChild(middle);
  // The attributes of the last child, moved as a chain.
  target.GetAttributes().TakeAll(source->GetChildren().GetLast()->GetAttributes());
  // A deep copy, and a tree assigned from a part of the document.
  ZXmlItem copy(*source->GetChildren().GetFirst());
  source.reset();
  EXPECT_EQ(Narrow(middle->GetAttribute("ID", "")), "p1000");
  EXPECT_EQ(Narrow(middle->GetAttribute("Note", "")), "a text longer than the inline room 1000");
  EXPECT_EQ(AttributeNames(target), (std::vector<std::string>{"ID", "Note"}));
  EXPECT_EQ(Narrow(target.GetAttribute("ID", "")), "p1999");
  EXPECT_EQ(Narrow(copy.GetAttribute("Note", "")), "a text longer than the inline room 0");
  // Freed memory is handed out again while the moved objects stay intact.
  for (int i = 0; i < 3000; ++i) target.SetAttribute(ZStringAndHashT<24>(ZStringT<60>::Format("n{0}").arg(i).GetString()), ZVariant(i));
  EXPECT_EQ(Narrow(middle->GetAttribute("Note", "")), "a text longer than the inline room 1000");
}

// A document loaded and dropped again and again takes the same memory each
// time: the block it emptied is carved from its start again.
TEST(ZXmlItem, DroppedDocumentsLeaveTheirMemoryForTheNext) {
  std::vector<const void*> firsts;
  std::thread fresh([&] {
    for (int i = 0; i < 3; ++i) {
      std::unique_ptr<ZXmlItem> document = LoadedDocument(50);
      firsts.push_back(document->GetChildren().GetFirst());
      EXPECT_EQ(Narrow(document->GetChildren().GetLast()->GetAttribute("ID", "")), "p49");
    }
  });
  fresh.join();
  ASSERT_EQ(firsts.size(), 3u);
  EXPECT_EQ(firsts[1], firsts[0]);
  EXPECT_EQ(firsts[2], firsts[0]);
}

// A document may be destroyed on another thread than the one that loaded
// it, while that thread goes on making items; and an item made on a thread
// that has ended is still destroyed cleanly.
TEST(ZXmlItem, DocumentsDieOnAnyThread) {
  std::vector<std::unique_ptr<ZXmlItem>> documents;
  for (int i = 0; i < 4; ++i) documents.push_back(LoadedDocument(500));
  std::unique_ptr<ZXmlItem> fromEndedThread;
  std::thread other([&] {
    for (int i = 0; i < 2; ++i) documents[size_t(i)].reset();
    fromEndedThread = LoadedDocument(300);
  });
  for (int i = 0; i < 200; ++i) documents[2]->GetSubItem(ZStringT<60>::Format("Extra{0}").arg(i).GetString());
  other.join();
  EXPECT_EQ(documents[2]->GetChildren().GetCount(), 700);
  EXPECT_EQ(Narrow(fromEndedThread->GetChildren().GetLast()->GetAttribute("ID", "")), "p299");
  documents.clear();
  fromEndedThread.reset();
}

// Dropping a tree ends every text it holds exactly once, wherever the text
// went after the load (edited values and names, items moved in from another
// document, a cleared part), and leaves texts shared with the outside and
// subtrees moved out whole.
TEST(ZXmlItem, DroppedTreesLetGoOfEachSharedTextOnce) {
  const ZStringT<60> shared(std::string(80, 'x').c_str());
  ASSERT_EQ(shared.GetMode(), ZStringT<60>::Shared);
  const ZStringAndHashT<24> sharedName(shared);
  std::unique_ptr<ZXmlItem> document = LoadedDocument(2000);
  std::unique_ptr<ZXmlItem> other = LoadedDocument(10);
  ZXmlItem* first = document->GetChildren().GetFirst();
  ZXmlItem* last = document->GetChildren().GetLast();
  // Values, names and attributes edited in place, on items with children
  // and on leaves, and a buffer.
  first->Value = ZVariant(shared);
  first->Name = shared;
  first->SetAttribute(sharedName, ZVariant(shared));
  ZXmlItem& deep = first->GetSubItem("Deep").GetSubItem("Deeper");
  deep.Value = ZVariant(shared);
  deep.SetAttribute("Note", ZVariant(shared));
  last->GetAttributes().GetFirst()->Value = ZVariant(shared);
  last->SetValue("bytes", 5, 0);
  // An item of another document moved in, holding the text.
  ZXmlItem* movedIn = other->GetChildren().GetFirst();
  movedIn->SetAttribute("Moved", ZVariant(shared));
  other->GetChildren().Delete(*movedIn, 1);
  deep.AddChild(movedIn);
  // A part holding the text cleared before the drop, and one moved out.
  ZXmlItem& cleared = last->GetSubItem("Cleared");
  cleared.Value = ZVariant(shared);
  cleared.GetSubItem("Below").SetAttribute(sharedName, ZVariant(shared));
  cleared.Clear();
  ZXmlItem* movedOut = first->GetNext();
  movedOut->GetSubItem("Kept").Value = ZVariant(shared);
  document->GetChildren().Delete(*movedOut, 1);
  // The outside copy, the moved-out one and the attribute name's key.
  EXPECT_EQ(HeapCount(shared), 11);
  document.reset();
  EXPECT_EQ(HeapCount(shared), 3);
  EXPECT_EQ(Narrow(movedOut->GetSubItem("Kept").Value.GetString()), Narrow(shared));
  EXPECT_EQ(Narrow(movedOut->GetAttribute("ID", "")), "p1");
  delete movedOut;
  EXPECT_EQ(HeapCount(shared), 2);
  EXPECT_EQ(other->GetChildren().GetCount(), 9);
  EXPECT_EQ(Narrow(other->GetChildren().GetFirst()->GetAttribute("Note", "")), "a text longer than the inline room 1");
}

namespace {

// References to the shared text's heap block held by the values in and
// below item.
int SharedValuesBelow(const ZXmlItem& item, const ZStringT<60>& shared) {
  int count = 0;
  for (const ZXmlItem* child = item.GetChildren().GetFirst(); child; child = child->GetNext()) {
    for (const ZAttribute* a = child->GetAttributes().GetFirst(); a; a = a->GetNext())
      count += a->Value.GetKind() == ZVariant::KindString && a->Value.GetString().GetUnits() == shared.GetUnits();
    count += SharedValuesBelow(*child, shared);
  }
  return count;
}

// Attributes below item whose link leads elsewhere than the memory right
// after them: the places where a drop that went by memory would go wrong.
int AttributesApartBelow(const ZXmlItem& item) {
  int count = 0;
  for (const ZXmlItem* child = item.GetChildren().GetFirst(); child; child = child->GetNext()) {
    for (const ZAttribute* a = child->GetAttributes().GetFirst(); a; a = a->GetNext())
      count += a->GetNext() && reinterpret_cast<std::uintptr_t>(a->GetNext()) != reinterpret_cast<std::uintptr_t>(a + 1);
    count += AttributesApartBelow(*child);
  }
  return count;
}

}  // namespace

// A dropped tree ends the attributes its links lead to, not those that lie
// after them in memory: attributes made in turns for items in and outside
// the tree, ending the chain of one item where another's begins, deleted
// from the middle of a loaded chain, or moved in and out as a chain. Values
// of every kind; the texts are shared with a copy outside, whose count
// shows each value ended once and the outside tree's left alone.
TEST(ZXmlItem, DroppedTreesFollowTheLinksOfTheirAttributes) {
  const ZStringT<60> shared(std::string(80, 's').c_str());
  ASSERT_EQ(shared.GetMode(), ZStringT<60>::Shared);
  ZXmlItem bytes;
  bytes.SetValue("\x01\x02\x03", 3, 0);
  // A value of each kind in turn, the text every other time.
  const auto value = [&](int i) {
    switch (i % 8) {
      case 1: return ZVariant(int64(i) << 40);
      case 3: return ZVariant(int(i));
      case 5: return ZVariant(short(i));
      case 7: return ZVariant(char(1));
      case 2: return ZVariant(float(i) / 4);
      case 4: return ZVariant(double(i) / 8);
      case 6: return bytes.Value;
      default: return ZVariant(shared);
    }
  };
  const auto name = [](int i) { return ZStringAndHashT<24>(ZStringT<60>::Format("a{0}").arg(i).GetString()); };
  // Two dozen attributes for each item, made in turns: each lies next to
  // another item's.
  const auto inTurns = [&](std::initializer_list<ZXmlItem*> items) {
    for (int i = 0; i < 24; ++i) {
      int k = 0;
      for (ZXmlItem* item : items) item->SetAttribute(name(i), value(i + k++));
    }
  };
  struct Case {
    const char* what;
    std::function<void(ZXmlItem& dropped, ZXmlItem& kept)> build;
  };
  const Case cases[] = {
      {"made in turns for an item in the tree and one outside",
       [&](ZXmlItem& dropped, ZXmlItem& kept) {
         inTurns({&dropped.GetSubItem("In").GetSubItem("Leaf"), &kept.GetSubItem("Out")});
       }},
      {"made in turns for siblings, each chain ending where the other's goes on",
       [&](ZXmlItem& dropped, ZXmlItem&) {
         ZXmlItem& b = dropped.GetSubItem("B");
         inTurns({&dropped.GetSubItem("A"), &b.GetSubItem("C"), &b});
       }},
      {"deleted from the middle of loaded chains",
       [&](ZXmlItem& dropped, ZXmlItem&) {
         std::string text = "<S>";
         for (int i = 0; i < 50; ++i) text += "<P a0=\"x\" a1=\"y\" a2=\"z\" a3=\"w\"><Q a0=\"v\" a1=\"u\"/></P>";
         LoadBytes(dropped, text + "</S>");
         int i = 0;
         for (ZXmlItem* p = dropped.GetChildren().GetFirst(); p; p = p->GetNext(), ++i) {
           for (ZAttribute* a = p->GetAttributes().GetFirst(); a; a = a->GetNext()) a->Value = value(i++);
           p->DeleteAttribute(name(1 + i % 2));
           p->GetChildren().GetFirst()->GetAttributes().GetFirst()->Value = ZVariant(shared);
           if (i % 3 == 0) p->GetChildren().GetFirst()->DeleteAttribute("a0");
         }
       }},
      {"moved as chains into the tree and out of it",
       [&](ZXmlItem& dropped, ZXmlItem& kept) {
         ZXmlItem& in = dropped.GetSubItem("In");
         ZXmlItem& gone = dropped.GetSubItem("Gone");
         inTurns({&kept.GetSubItem("Out"), &gone, &in});
         ZXmlItem source;
         for (int i = 0; i < 8; ++i) source.SetAttribute(name(100 + i), value(i));
         in.GetAttributes().TakeAll(source.GetAttributes());
         kept.GetSubItem("Taken").GetAttributes().TakeAll(gone.GetAttributes());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto dropped = std::make_unique<ZXmlItem>();
    ZXmlItem kept;
    c.build(*dropped, kept);
    EXPECT_GT(AttributesApartBelow(*dropped), 0);
    const int before = HeapCount(shared);
    const int ending = SharedValuesBelow(*dropped, shared);
    const int staying = SharedValuesBelow(kept, shared);
    ASSERT_GT(ending, 0);
    dropped.reset();
    EXPECT_EQ(HeapCount(shared), before - ending);
    EXPECT_EQ(SharedValuesBelow(kept, shared), staying);
    // The tree outside keeps every value whole.
    for (const ZXmlItem* item = kept.GetChildren().GetFirst(); item; item = item->GetNext())
      for (const ZAttribute* a = item->GetAttributes().GetFirst(); a; a = a->GetNext())
        if (a->Value.GetKind() == ZVariant::KindBuffer) {
          EXPECT_EQ(Narrow(a->Value.GetString()), "$AQID");
        }
  }
  EXPECT_EQ(HeapCount(shared), 1);
}
