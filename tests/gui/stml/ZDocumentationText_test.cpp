/*
 * Checks the two text passes that turn help markup into page HTML, using tables of input and
 * expected output. One pass returns a new string with help tags replaced by HTML; the other edits
 * its string in place and removes icon tags. Each is tested alone, so the tables say nothing about
 * the order in which a caller runs them.
 */
#include <gtest/gtest.h>

#include "gui/stml/ZDocumentation.h"
#include "support/ZStringTest.h"

namespace ZDocumentationTextTests {
namespace {

using namespace ZDocumentationText;

// Tags are replaced one by one, without pairing: in "<name a=1>x</name>" the opening tag stays
// while its closing tag still becomes "</span>". A "</p>" leaves nothing behind, since "<p>" alone
// gives the break.
TEST(ZDocumentationText, HelpTagsBecomeHtml) {
  const struct {
    const char16_t* Help;
    const char16_t* Page;
  } cases[] = {
      {u"<name>Gain</name> sets the level.", u"<span class=\"name\">Gain</span> sets the level."},
      {u"<shortcut>Ctrl</shortcut> <shortcutnop>Alt</shortcutnop>",
       u"<span class=\"shortcut\">Ctrl</span> <span class=\"shortcutnop\">Alt</span>"},
      {u"<control>a</control><value>b</value><range>c</range>",
       u"<span class=\"control\">a</span><span class=\"value\">b</span><span class=\"range\">c</span>"},
      {u"<reference>a</reference><symbol>b</symbol><example>c</example>",
       u"<span class=\"reference\">a</span><span class=\"symbol\">b</span><span class=\"example\">c</span>"},
      {u"<cred>r</cred><cblue>b</cblue><cgreen>g</cgreen><module>m</module>",
       u"<span class=\"cred\">r</span><span class=\"cblue\">b</span><span class=\"cgreen\">g</span>"
       u"<span class=\"module\">m</span>"},
      {u"<p>One</p><p>Two</p>", u"<br />One<br />Two"},
      {u"<l1>A</l1><l2>B</l2><l3>C</l3>", u"<h3>A</h3><h2>B</h2><h2>C</h2>"},
      {u"<header1>A</header1><header2>B</header2>", u"<h3>A</h3><h2>B</h2>"},
      // Letter case of A to Z is ignored.
      {u"<NAME>Gain</Name>", u"<span class=\"name\">Gain</span>"},
      {u"<P>x</P>", u"<br />x"},
      // Tags with attributes or inner spaces, and other tags, stay.
      {u"<name >Gain</name >", u"<name >Gain</name >"},
      {u"<name a=1>x</name>", u"<name a=1>x</span>"},
      {u"<b>bold</b> <i>it</i> <center>c</center> <img icon=save>",
       u"<b>bold</b> <i>it</i> <center>c</center> <img icon=save>"},
      {u"", u""},
      {u"plain text", u"plain text"},
  };
  for (const auto& c : cases) EXPECT_EQ(U16(ProcessDocumentationString(Z16(c.Help))), std::u16string(c.Page));
}

// What follows the tag decides, blanks skipped: a capital or digit makes the icon vanish, anything
// else, even the end of the text, gives "This". So "<img icon=a> x <img icon=b> Y" keeps the first
// as "This" and drops the second before "Y".
TEST(ZDocumentationText, IconsGiveWayToThisOrVanish) {
  const struct {
    const char16_t* Help;
    const char16_t* Page;
  } cases[] = {
      {u"<img icon=zoomin> zooms in.", u"This zooms in."},
      {u"<img icon=zoomin>  Plus button zooms in.", u"  Plus button zooms in."},
      {u"<img icon=a> 3 steps", u" 3 steps"},
      {u"<IMG ICON=lock>(locked)", u"This(locked)"},
      {u"Press <img icon=save>", u"Press This"},
      {u"<img icon=a> x <img icon=b> Y", u"This x  Y"},
      {u"<img icon=a>\t\nlower", u"This\t\nlower"},
      {u"<img src=a> stays", u"<img src=a> stays"},
      {u"no icons", u"no icons"},
      // An icon tag without its ">" runs to the end: replaced once.
      {u"Start <img icon=a and more", u"Start This"},
      {u"<img icon=a> x <img icon=b X", u"This x This"},
  };
  for (const auto& c : cases) {
    // A fresh copy per row, because the call overwrites its argument.
    ZStringT<60> text = Z16(c.Help);
    ReplaceImgWithThis(text);
    // The input's length identifies the failing row.
    EXPECT_EQ(U16(text), std::u16string(c.Page)) << U16(Z16(c.Help)).size();
  }
}

}  // namespace
}  // namespace ZDocumentationTextTests
