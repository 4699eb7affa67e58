// Arrangements of up to 12 items as one code, and the order editor's value.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "gui/ZOrder12.h"
#include "gui/values/ZValueNumber.h"

namespace ZOrder12Tests {

TEST(ZOrder12, CodesAndArrangementsMatchOneToOne) {
  ZOrder12 order;
  order.SetCount(4);
  EXPECT_EQ(order.Code, 0);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(order.Indices[p], p);
  std::set<std::vector<int>> seen;
  for (int code = 0; code < 24; ++code) {
    order.Code = code;
    order.UpdateIndices();
    std::vector<int> arrangement(order.Indices, order.Indices + 4);
    EXPECT_TRUE(std::is_permutation(arrangement.begin(), arrangement.end(), std::vector<int>{0, 1, 2, 3}.begin()));
    seen.insert(arrangement);
    order.Code = -1;
    order.UpdateOrder();
    EXPECT_EQ(order.Code, code);
  }
  EXPECT_EQ(seen.size(), 24u);
  order.Code = 23;  // the last code reverses
  order.UpdateIndices();
  EXPECT_EQ(std::vector<int>(order.Indices, order.Indices + 4), (std::vector<int>{3, 2, 1, 0}));
  order.Code = 24 + 5;  // wraps
  order.UpdateIndices();
  std::vector<int> wrapped(order.Indices, order.Indices + 4);
  order.Code = 5;
  order.UpdateIndices();
  EXPECT_EQ(wrapped, std::vector<int>(order.Indices, order.Indices + 4));

  order.SetCount(12);
  order.Code = ZOrder12::MaxCode;
  order.UpdateIndices();
  EXPECT_EQ(order.Indices[0], 11);
  EXPECT_EQ(order.Indices[11], 0);
}

TEST(ZOrder12, MoveShiftsTheItemsBetween) {
  ZOrder12 order;
  order.SetCount(5);
  order.Move(0, 3);
  EXPECT_EQ(std::vector<int>(order.Indices, order.Indices + 5), (std::vector<int>{1, 2, 3, 0, 4}));
  order.Move(4, 1);
  EXPECT_EQ(std::vector<int>(order.Indices, order.Indices + 5), (std::vector<int>{1, 4, 2, 3, 0}));
  const int code = order.Code;
  order.UpdateIndices();
  EXPECT_EQ(std::vector<int>(order.Indices, order.Indices + 5), (std::vector<int>{1, 4, 2, 3, 0}));
  EXPECT_EQ(order.Code, code);
}

TEST(ZOrder12Editor, ReadsItsArrangementFromTheValue) {
  ZValueNumber<double, double, 0, 0> value;
  value.Min = 0;
  value.Max = 1;
  value.Storage.Set(5.0 / ZOrder12::MaxCode);
  ZOrder12Editor editor(&value);
  editor.Order->SetCount(3);
  editor.AddItem(ZContent(ZStringT<60>("A")), ZColor(1, 2, 3));
  ZContent shared(ZStringT<60>("B"));
  editor.AddItem(shared, ZColor(4, 5, 6));
  EXPECT_EQ(shared.GetReferenceCount(), 1);  // the editor keeps a private copy
  editor.GetDataFromValue();
  EXPECT_EQ(editor.Order->Code, 5);
  EXPECT_EQ(std::vector<int>(editor.Order->Indices, editor.Order->Indices + 3), (std::vector<int>{2, 1, 0}));
}

}  // namespace ZOrder12Tests
