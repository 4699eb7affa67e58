#include "gui/ZContent.h"

#include <gtest/gtest.h>

#include "support/ZStringTest.h"

namespace {

TEST(ZContent, CopiesShareTheRecordUntilOneChanges) {
  ZContent empty;
  EXPECT_EQ(empty.GetReferenceCount(), 1);
  EXPECT_TRUE(empty.GetText().IsEmpty());
  EXPECT_EQ(empty.GetData().Flags, 0);
  EXPECT_EQ(empty.GetData().TextFlags, ZContentData::DefaultTextFlags);

  ZContent bank(ZStringT<60>("Bank 1"), 16);
  EXPECT_EQ(bank.GetData().Flags, ZContentData::HasText);
  EXPECT_EQ(bank.GetData().TextFlags, 16);
  ZContent copy = bank;
  EXPECT_EQ(bank.GetReferenceCount(), 2);
  EXPECT_EQ(&copy.GetText(), &bank.GetText());

  copy.SetTextValue(ZStringT<60>("Bank 2"));  // copy on write
  EXPECT_EQ(U16(bank.GetText()), u"Bank 1");
  EXPECT_EQ(U16(copy.GetText()), u"Bank 2");
  EXPECT_EQ(bank.GetReferenceCount(), 1);
  EXPECT_EQ(copy.GetData().TextFlags, 16);

  copy = bank;
  EXPECT_EQ(U16(copy.GetText()), u"Bank 1");
  EXPECT_EQ(bank.GetReferenceCount(), 2);
}

TEST(ZContent, StyledTextIsDuplicatedWithItsRecord) {
  auto* stml = new ZSTML();
  stml->Load(ZStringT<60>("<b>Lead</b>"));
  ZContent styled(stml);
  EXPECT_EQ(styled.GetData().Flags, ZContentData::HasSTML);
  ZContent copy = styled;
  copy.SetTextValue(ZStringT<60>("Lead"));
  ASSERT_NE(copy.GetData().GetSTML(), nullptr);
  EXPECT_NE(copy.GetData().GetSTML(), styled.GetData().GetSTML());
  EXPECT_EQ(U16(copy.GetData().GetSTML()->GetText()), u"<b>Lead</b>");
  EXPECT_EQ(copy.GetData().Flags, ZContentData::HasSTML | ZContentData::HasText);
  EXPECT_TRUE(styled.GetText().IsEmpty());
}

}  // namespace
