#include "data/ZXmlStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/ZArray.h"
#include "core/ZList.h"
#include "support/ZStreamTest.h"

namespace {

// A persistent object of the usual shape: scalars at their defaults are not
// written and come back as defaults.
struct Point {
  int X = 0;
  double Gain = 1.0;
  char Enabled = 1;
  ZStringT<60> Label = "none";

  void Store(ZXmlStore& store) {
    ZXmlItem& item = store.GetItem();
    if (store.IsSaving()) {
      if (X != 0) item.SetAttribute("X", X);
      if (std::abs(Gain - 1.0) >= 1e-10) item.SetAttribute("Gain", Gain);
      if (!Enabled) item.SetAttribute("Enabled", char(0));
      if (Label.Compare(ZStringT<60>("none")) != 0) item.SetAttribute("Label", Label);
      return;
    }
    X = item.HasAttribute("X") ? item.GetAttribute().GetInt32() : 0;
    Gain = item.HasAttribute("Gain") ? item.GetAttribute().GetDouble() : 1.0;
    Enabled = item.HasAttribute("Enabled") ? item.GetAttribute().GetInt8() : 1;
    Label = item.HasAttribute("Label") ? item.GetAttribute().GetString() : ZStringT<60>("none");
  }
};

// Elements made with an argument and stored with another.
struct Binding {
  explicit Binding(int& created) : Serial(++created) {}
  void Store(ZXmlStore& store, std::vector<std::string>& log) {
    log.push_back(store.IsSaving() ? "save" : "load");
    if (store.IsSaving())
      store.GetItem().SetAttribute("Serial", Serial);
    else
      Serial = store.GetItem().GetExistingAttribute("Serial").GetInt32();
  }
  int Serial;
};

ZList<Point, 0> Points(std::initializer_list<int> xs) {
  ZList<Point, 0> list;
  for (int x : xs) list.Add(new Point)->X = x;
  return list;
}

std::vector<int> Xs(const ZList<Point, 0>& list) {
  std::vector<int> xs;
  for (int i = 0; i < list.GetCount(); ++i) xs.push_back(list.Get(i).X);
  return xs;
}

}  // namespace

TEST(ZXmlStore, DirectionAndChildStores) {
  ZXmlItem item("root");
  const ZXmlStore loading(item, 0);
  EXPECT_TRUE(loading.IsLoading());
  EXPECT_FALSE(loading.IsSaving());
  const ZXmlStore saving(item, ZXmlStore::Saving | ZXmlStore::NewParameterIDs | 0x80);
  ZXmlItem child;
  const ZXmlStore sub(saving, child);
  EXPECT_EQ(sub.GetFlags(), ZXmlStore::Saving | ZXmlStore::NewParameterIDs);
  EXPECT_EQ(&sub.GetItem(), &child);

  ZXmlStoreSave owned("Settings");
  EXPECT_TRUE(owned.IsSaving());
  EXPECT_EQ(Narrow(owned.GetItem().Name), "Settings");
  EXPECT_EQ(owned.GetItem().GetAttributes().GetCount(), 0);
}

TEST(ZXmlStore, DefaultsAreNotWritten) {
  ZXmlStoreSave save("Point");
  Point defaults;
  defaults.Store(save);
  EXPECT_EQ(save.GetItem().GetAttributes().GetCount(), 0);

  Point changed;
  changed.X = -3;
  changed.Enabled = 0;
  ZXmlStoreSave save2("Point");
  changed.Store(save2);
  EXPECT_EQ(save2.GetItem().GetAttributes().GetCount(), 2);
  Point loaded;
  loaded.Gain = 7;
  ZXmlStore load(save2.GetItem(), 0);
  loaded.Store(load);
  EXPECT_EQ(loaded.X, -3);
  EXPECT_EQ(loaded.Enabled, 0);
  EXPECT_EQ(loaded.Gain, 1.0);
  EXPECT_EQ(Narrow(loaded.Label), "none");
}

TEST(ZXmlStore, StoreNewParameterIDs) {
  ZXmlStoreSave save("Plugin");
  save.StoreNewParameterIDs();
  EXPECT_EQ(save.GetItem().GetExistingAttribute("#").GetKind(), ZVariant::KindInt8);
  EXPECT_EQ(save.GetItem().GetExistingAttribute("#").GetInt8(), 1);
  EXPECT_FALSE(save.HasNewParameterIDs());  // saving leaves the flags

  ZXmlStore load(save.GetItem(), 0);
  load.StoreNewParameterIDs();
  EXPECT_TRUE(load.HasNewParameterIDs());
  save.GetItem().SetAttribute("#", "2");
  load.StoreNewParameterIDs();
  EXPECT_FALSE(load.HasNewParameterIDs());
  ZXmlItem bare;
  ZXmlStore old(bare, ZXmlStore::NewParameterIDs);
  old.StoreNewParameterIDs();
  EXPECT_FALSE(old.HasNewParameterIDs());
}

TEST(ZXmlStore, StoreList) {
  ZXmlStoreSave save("Shape");
  save.GetItem().GetSubItem("Header");
  ZList<Point, 0> points = Points({1, 2, 3});
  save.StoreList(points, "Point", 1);
  ZXmlItem& shape = save.GetItem();
  EXPECT_EQ(shape.GetChildren().GetCount(), 4);
  EXPECT_EQ(Narrow(shape.GetChildren().GetLast()->Name), "Point");
  EXPECT_EQ(shape.GetChildren().GetLast()->GetExistingAttribute("X").GetInt32(), 3);

  ZList<Point, 0> loaded = Points({9, 9, 9, 9, 9});
  ZXmlStore load(shape, 0);
  load.StoreList(loaded, "point", 1);
  EXPECT_EQ(Xs(loaded), (std::vector<int>{1, 2, 3}));
  load.StoreList(loaded, "Point", 0);  // without clear the loaded ones are appended
  EXPECT_EQ(Xs(loaded), (std::vector<int>{1, 2, 3, 1, 2, 3}));
}

TEST(ZXmlStore, StoreListConstantCount) {
  ZXmlStoreSave save("Shape");
  ZList<Point, 0> two = Points({5, 6});
  EXPECT_EQ(save.StoreListConstantCount(two, "Point"), 2);
  ZList<Point, 0> empty;
  EXPECT_EQ(save.StoreListConstantCount(empty, "Other"), 0);

  ZList<Point, 0> four = Points({1, 2, 3, 4});
  ZXmlStore load(save.GetItem(), 0);
  EXPECT_EQ(load.StoreListConstantCount(four, "Point"), 2);
  EXPECT_EQ(Xs(four), (std::vector<int>{5, 6, 3, 4}));
  ZList<Point, 0> one = Points({0});
  EXPECT_EQ(load.StoreListConstantCount(one, "Point"), 1);
  EXPECT_EQ(Xs(one), (std::vector<int>{5}));
}

TEST(ZXmlStore, StoreListWithParamForConstructor) {
  int created = 0;
  std::vector<std::string> log;
  ZList<Binding, 0> bindings;
  bindings.Add(new Binding(created));
  bindings.Add(new Binding(created));
  ZXmlStoreSave save("Set");
  save.StoreListWithParamForConstructor(bindings, "Parameter", 1, created, log);
  EXPECT_EQ(save.GetItem().GetChildren().GetCount(), 2);

  ZXmlStore load(save.GetItem(), 0);
  load.StoreListWithParamForConstructor(bindings, "Parameter", 1, created, log);
  EXPECT_EQ(created, 4);  // two made for loading
  ASSERT_EQ(bindings.GetCount(), 2);
  EXPECT_EQ(bindings.Get(0).Serial, 1);
  EXPECT_EQ(bindings.Get(1).Serial, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"save", "save", "load", "load"}));

  // A damaged element: the list keeps what loaded before it.
  save.GetItem().GetChildren().GetLast()->DeleteAttribute("Serial");
  EXPECT_EQ(CatchZ([&] { load.StoreListWithParamForConstructor(bindings, "Parameter", 1, created, log); }),
            (ZCaught{"Could not find required attribute (Serial).", 0}));
  EXPECT_EQ(bindings.GetCount(), 1);
}

TEST(ZXmlStore, StoreArrayIfDefined) {
  ZList<Point, 0> points = Points({4, 0, 6});
  ZXmlStoreSave save("Controllers");
  save.StoreArrayIfDefined(points, "Controller", 0);
  std::vector<std::string> names;
  for (const ZXmlItem* c = save.GetItem().GetChildren().GetFirst(); c; c = c->GetNext()) names.push_back(Narrow(c->Name));
  EXPECT_EQ(names, (std::vector<std::string>{"Controller0", "Controller1", "Controller2"}));

  save.GetItem().GetExistingSubItem("Controller1")->Delete();
  ZList<Point, 0> loaded = Points({7, 7, 7, 7});
  ZXmlStore load(save.GetItem(), 0);
  load.StoreArrayIfDefined(loaded, "controller", 0);
  EXPECT_EQ(Xs(loaded), (std::vector<int>{4, 7, 6, 7}));
  ZList<Point, 0> shifted = Points({7, 7});
  load.StoreArrayIfDefined(shifted, "Controller", 2);
  EXPECT_EQ(Xs(shifted), (std::vector<int>{6, 7}));
}

TEST(ZXmlStore, StoreArrayOfTypes) {
  ZArray<int, 4> steps;
  steps[0] = 0;
  steps[1] = 5;
  steps[2] = 0;
  steps[3] = -2;
  ZXmlStoreSave save("Seq");
  save.StoreArrayOfTypesWithCount(steps, 3, "Step", 1, 0);
  EXPECT_EQ(save.GetItem().GetAttributes().GetCount(), 1);
  EXPECT_EQ(save.GetItem().GetExistingAttribute("Step2").GetKind(), ZVariant::KindInt32);
  EXPECT_FALSE(save.GetItem().HasAttribute("Step4"));  // beyond the count

  ZArray<char, 3> flags;
  flags[0] = 1;
  flags[1] = 0;
  flags[2] = 2;
  save.StoreArrayOfTypes(flags, "Flag", 0, char(1));
  EXPECT_EQ(save.GetItem().GetExistingAttribute("Flag1").GetKind(), ZVariant::KindInt8);
  EXPECT_FALSE(save.GetItem().HasAttribute("Flag2"));  // same truth value as the default

  ZStaticList<double, 8> volumes;
  for (double v : {1.0, 1.0 + 1e-11, 0.5}) volumes.Add(v);
  save.StoreArrayOfTypes(volumes, "Channel", 0, 1.0);
  EXPECT_FALSE(save.GetItem().HasAttribute("Channel1"));
  EXPECT_EQ(save.GetItem().GetExistingAttribute("Channel2").GetDouble(), 0.5);

  // Loading: the older child form first, then the attribute, else the default.
  ZXmlItem& item = save.GetItem();
  item.GetSubItem("Step1").SetAttribute("value", "-17abc");
  item.SetAttribute("Step3", 2.9);
  ZArray<int, 4> loaded;
  for (int i = 0; i < 4; ++i) loaded[i] = 99;
  ZXmlStore load(item, 0);
  load.StoreArrayOfTypesWithCount(loaded, 9, "Step", 1, 0);
  EXPECT_EQ(std::vector<int>(loaded.begin(), loaded.end()), (std::vector<int>{-17, 5, 2, 0}));
  ZStaticList<double, 8> gains;
  gains.AddMultiple(3, 7.0);
  load.StoreArrayOfTypes(gains, "Channel", 0, 1.0);
  EXPECT_EQ(std::vector<double>(gains.begin(), gains.end()), (std::vector<double>{1.0, 1.0, 0.5}));
  ZArray<double, 2> none;
  none[0] = none[1] = 3;
  load.StoreArrayOfTypes(none, "Nothing", 0);
  EXPECT_EQ(none[0], 0.0);

  // Without a default every element is written, zeros included; loading
  // reads either form and a missing one as 0.
  ZArray<double, 3> whole;
  whole[0] = 0;
  whole[1] = -2.5;
  whole[2] = 0;
  ZXmlStoreSave all("All");
  all.StoreArrayOfTypes(whole, "Item", 0);
  EXPECT_EQ(all.GetItem().GetAttributes().GetCount(), 3);
  EXPECT_EQ(all.GetItem().GetExistingAttribute("Item2").GetKind(), ZVariant::KindDouble);
  all.GetItem().DeleteAttribute("Item0");
  all.GetItem().GetSubItem("Item0").SetAttribute("value", "0,25");
  all.GetItem().DeleteAttribute("Item2");
  for (double& v : whole) v = 9;
  ZXmlStore back(all.GetItem(), 0);
  back.StoreArrayOfTypes(whole, "Item", 0);
  EXPECT_EQ(std::vector<double>(whole.begin(), whole.end()), (std::vector<double>{0.25, -2.5, 0}));

  item.GetSubItem("Step2");  // an older child without its "value"
  EXPECT_EQ(CatchZ([&] { load.StoreArrayOfTypesWithCount(loaded, 3, "Step", 1, 0); }),
            (ZCaught{"Could not find required attribute (value).", 0}));
}
