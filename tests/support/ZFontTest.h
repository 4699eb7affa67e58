#pragma once
// Helpers for font and text tests.
//  - ZFontFolderTest: the data folders point into a temporary folder whose
//    module "Fonts" folder takes copies of Debian's Roboto and DejaVu faces
//    (fonts-roboto-unhinted, fonts-dejavu-core), so no other installed font
//    takes part; the font system runs for the test's life.
//  - ZSyntheticFont: a font whose processor has no face and glyphs set by
//    hand, for exact layout and measuring cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/ZFile.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZFont.h"
#include "support/ZScopedEnvironment.h"
#include "support/ZTempFolder.h"

namespace ZFontTestFiles {
inline const std::string RobotoFolder = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/";
inline const std::string DejaVuFolder = "/usr/share/fonts/truetype/dejavu/";
inline std::string Roboto(const std::string& style) { return RobotoFolder + "Roboto-" + style + ".ttf"; }
inline std::string DejaVuSans() { return DejaVuFolder + "DejaVuSans.ttf"; }
}  // namespace ZFontTestFiles

class ZFontFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    Env.Set("XDG_DATA_DIRS", Temp / "global");
    Env.Set("XDG_DATA_HOME", Temp / "user");
    Env.Set("HOME", Temp / "home");
    ZFile::SystemPath::ResetForTesting();
    FontsFolder = Temp / "global/Pellwick/Fonts";
    std::filesystem::create_directories(FontsFolder);
    std::filesystem::create_directories(Temp / "home");
    ZFont::Init();
    ASSERT_EQ(ZFont::GetUseCount(), 1) << "another user keeps the font system";
  }
  void TearDown() override {
    ZFont::Close();
    ZFile::SystemPath::ResetForTesting();
  }

  // Copies a font file into the module's "Fonts" folder (or a sub-folder).
  void AddFont(const std::string& file, const std::string& name) {
    const std::filesystem::path target = FontsFolder + "/" + name;
    ASSERT_TRUE(std::filesystem::exists(file)) << file << " is missing";
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(file, target, std::filesystem::copy_options::overwrite_existing);
  }
  // Roboto's regular, bold, italic, bold italic and thin faces and DejaVu
  // Sans ("DejaVu Sans Book").
  void AddStandardFonts() {
    using namespace ZFontTestFiles;
    for (const char* style : {"Regular", "Bold", "Italic", "BoldItalic"})
      AddFont(Roboto(style), std::string("Roboto-") + style + ".ttf");
    AddFont(Roboto("Thin"), "more/Roboto-Thin.ttf");
    AddFont(DejaVuSans(), "DejaVuSans.ttf");
  }
  std::string CachePath() const { return Temp / "user/Pellwick/SystemFonts11all.cache"; }

  ZTempFolder Temp;
  ZScopedEnvironment Env;
  std::string FontsFolder;
};

class ZSyntheticFont {
public:
  // Letters (codes above 32) advance letter pixels, tab and space blank
  // pixels, control codes nothing; line height 10, ascender 8, descender 2.
  explicit ZSyntheticFont(int letter = 5, int blank = 3) {
    ZFontProcessor* p = new ZFontProcessor;  // private: the font deletes it
    p->LineHeight = 10;
    p->Ascender = 8;
    p->Descender = 2;
    for (int c = 0; c < 256; ++c) {
      ZFontCharacter& g = p->Characters[c];
      g.Loaded = 1;
      g.GlyphIndex = c;
      g.AdvanceX = 64 * (c == 9 || c == 32 ? blank : c < 32 ? 0 : letter);
    }
    Font.Processor = p;
  }
  ZFontCharacter& Glyph(int code) { return Font.Processor->Characters[code]; }
  // Gives a code a mask of w x h pixels of one coverage, placed at left and
  // top.
  void SetMask(int code, int w, int h, int left, int top, uint8 coverage = 255) {
    ZFontCharacter& g = Glyph(code);
    delete g.Mask;
    g.Mask = new ZAlphaMask;
    g.Mask->Create({w, h});
    g.Mask->Fill(coverage);
    g.Left = left;
    g.Top = top;
  }

  ZFont Font;
};
