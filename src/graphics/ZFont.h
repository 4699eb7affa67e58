#pragma once
// Fonts over FreeType: the descriptor that names an installed face, the
// process-wide list of installed faces (with its cache file), the font
// processor (one face at one size with its glyph cache) and ZFont, the
// object controls and drawers hold.
//
// Lifetime: ZFont::Init and ZFont::Close count the users of the font system
// (module objects); the first starts FreeType, the last deletes the face
// list, every shared processor and then the library. They live with the
// framework core (core/ZFont.cpp), which deletes descriptors and processors
// only through their virtual destructors; everything else lives with the
// graphics library (graphics/fonts).
//
// Threads: the scan, the look-up, ZFont::Load, LoadFile and the measures run
// on the user-interface thread. The shared processor list is guarded by the
// globals' font lock (waiting), each processor's glyph cache by its own lock
// (waiting), so glyphs of one processor may be fetched from several threads.
// FreeType faces are opened and closed under the font lock, since they share
// the one library. Nothing here runs on the audio thread.
#include <atomic>

#include "core/ZHashMap.h"
#include "core/ZList.h"
#include "core/ZLock.h"
#include "core/ZSet.h"
#include "core/ZString.h"
#include "data/ZMemoryStream.h"
#include "graphics/ZVector2D.h"

class ZAlphaMask;
class ZStream;
class ZXmlStore;

// FreeType's handles, declared as FreeType declares them, so that users of
// this header need not see FreeType's headers.
typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_Bitmap_ FT_Bitmap;

// Names one face: its file, its face name and its style flags.
class ZFontDescriptor {
public:
  ZFontDescriptor() = default;
  virtual ~ZFontDescriptor() = default;

  // Face, Italic and Bold from an open face (Path stays). The face name is
  // the family name, followed by a blank and the style name unless that is
  // empty or "regular", "italic" or "bold" (case and diacritics ignored).
  // Throws "Invalid font family name." for a face without a family name.
  void SetFace(FT_Face face);
  // "Path" and "Face" as texts (loading: kept when absent); "I" and "B" as
  // 8-bit integers written only when set (loading: 0 when absent).
  void Store(ZXmlStore& store);

  ZStringT<60> Path;
  ZStringT<60> Face;
  char Italic = 0;
  char Bold = 0;
};

// One rendered glyph. Owns its mask.
struct ZFontCharacter {
  ZFontCharacter() = default;
  ~ZFontCharacter();
  ZFontCharacter(const ZFontCharacter&) = delete;
  ZFontCharacter& operator=(const ZFontCharacter&) = delete;

  char Loaded = 0;
  // 0 when the face has no glyph for the code.
  int GlyphIndex = 0;
  // Horizontal advance in 1/64 pixel (the hinter's; a blank's is its design
  // width rounded up to whole pixels); vertical advance in pixels.
  int AdvanceX = 0;
  int AdvanceY = 0;
  // Offset of the image from the pen, and from the baseline up to its top
  // row, in pixels.
  int Left = 0;
  int Top = 0;
  // Coverage, one byte per pixel; null for a glyph without pixels.
  ZAlphaMask* Mask = nullptr;
  // Set (release) once a direct record is complete, so that GetCharacter
  // hands it out again without taking the lock.
  std::atomic<char> Ready{0};
};

// One face at one size with its cache of rendered glyphs. Shared processors
// (Listed) are counted by References and live in the globals' list; a
// private one belongs to the ZFont that loaded it.
class ZFontProcessor : public ZFontDescriptor {
public:
  ZFontProcessor();
  // Deletes every glyph, closes the face, then frees the font data.
  ~ZFontProcessor() override;
  ZFontProcessor(const ZFontProcessor&) = delete;
  ZFontProcessor& operator=(const ZFontProcessor&) = delete;

  // Opens face 0 of the memory block, which must outlive the face. Throws
  // (code 256) "Invalid file contents. Unknown font file format." or
  // "Invalid file contents. Invalid font file format.", and "Invalid font
  // family name.".
  void Load(const unsigned char* data, int size);
  // Copies the rest of the stream into FontData and loads from it; on
  // failure FontData is emptied again.
  void Load(ZStream& stream);
  // Reads the file and loads it; Path becomes the path. Throws what
  // opening the file throws, and what loading throws.
  void Load(const ZStringT<60>& path);
  // Sets the size: FreeType character sizes in points (26.6, default
  // resolution), pixel sizes when a value is negative. A refused height is
  // tried again at 90 % while it stays above 1. Throws "Unable to accept
  // required font size." when nothing is accepted, and at once for a size
  // that is not finite or whose 26.6 value leaves the int range.
  void SetSize(double height, double width);
  // Renders one glyph into out (the caller holds Lock).
  void GrabCharacter(ZChar code, ZFontCharacter& out);
  // A new mask with the coverage of a rendered glyph bitmap, rows read with
  // the bitmap's own pitch (negative: bottom row first in memory), 1-bit
  // pixels as 0 or 255; null for an empty bitmap or one without coverage
  // bytes (colour, LCD, 2 and 4-bit modes). Throws "Image is too large.".
  static ZAlphaMask* MaskFromBitmap(const FT_Bitmap& bitmap);
  // The cached glyph of a code, rendered on first use; never null. Waits
  // for Lock, except for a code below 256 already rendered; allocates on
  // the first use of a code.
  ZFontCharacter* GetCharacter(ZChar code);

  // A shared processor for the descriptor at the size, with its reference
  // counted: an existing one of the same face, flags and sizes, or a new one
  // with the styles the face lacks synthesised. Waits for the font lock.
  // Throws what loading and sizing throw.
  static ZFontProcessor* GetFontProcessor(ZFontDescriptor& descriptor, double height, double width);
  // Shears (italic) and widens (bold) the face where the request asks for a
  // style it does not have, raising the flags.
  void SynthesizeStyles(char bold, char italic);

  std::atomic<int> References{0};
  char Listed = 0;
  FT_Face FTFace = nullptr;
  ZLock Lock;
  ZMemoryStream FontData;
  double Height = 0;
  double Width = 0;
  // Glyphs of the codes 0 to 255, by code.
  ZFontCharacter Characters[256];
  // Glyphs of the other codes.
  ZHashMapT<ZChar, ZItemType::Value, ZFontCharacter, ZItemType::Owned> CharacterMap;
  int Ascender = 0;
  int Descender = 0;
  // The height of one text line in pixels.
  int LineHeight = 0;
};

// A font request.
struct ZFontStyle {
  ZStringT<60> Family;
  char Bold = 0;
  char Italic = 0;
  // Take another style of the family when the requested one is missing.
  char AcceptOtherStyle = 0;
  // FreeType character sizes in points; pixel sizes when negative.
  double Height = 0;
  double Width = 0;
};

class ZFont {
public:
  ZFont() = default;
  // Releases the processor.
  virtual ~ZFont();
  ZFont(const ZFont&) = delete;
  ZFont& operator=(const ZFont&) = delete;

  // The installed face for the request, as a shared processor. A repeated
  // request keeps the processor. Throws the look-up's messages (the font
  // keeps its old processor) and what loading and sizing throw (the font
  // is left without a processor).
  void Load(const ZFontStyle& style);
  // A private face from font file data. Throws what loading and sizing
  // throw (the font is left without a processor).
  void LoadFile(ZStream& stream, char bold, char italic, double height, double width);
  // Releases the processor (a shared one under the font lock). Never throws.
  void Clear();

  // --- Measures (a processor must be loaded) ---
  // Per character: (AdvanceX + SpaceBetweenChars) / 64, truncated; small
  // letters count as capitals in upper-case mode.
  // Width of the text on one line, control characters included.
  int GetTextWidth(const ZStringT<60>& text);
  // Size of the laid-out text (lines broken only at newlines).
  ZVector2DT<int> GetTextSize(const ZStringT<60>& text);
  // Characters that fit into width, backed up to after the last blank
  // (tab, space or control character) when the text does not fit whole; a
  // newline ends the text after it. The width used goes to usedWidth.
  int GetTextLengthToFit(const ZStringT<60>& text, int width, int* usedWidth);
  // The same without backing up to a blank.
  int GetTextLengthToFitNWA(const ZStringT<60>& text, int width, int* usedWidth);
  // The text in one centred line, turned a quarter turn counter-clockwise
  // (left set) or clockwise into out.
  void GetVerticalTextAlphaMask(ZStringT<60> text, ZAlphaMask& out, char left);

  // The code a character is drawn and measured as.
  ZChar MapCharacter(ZChar code) const { return UpperCase && code >= 97 && code <= 122 ? ZChar(code - 32) : code; }

  // The shared renderer of this font; null while none is loaded (text then
  // draws nothing).
  ZFontProcessor* Processor = nullptr;
  // Extra advance after every glyph, 1/64 pixel.
  int SpaceBetweenChars = 0;
  // Pixels by which glyph images are raised.
  int VerticalShift = 0;
  // Extra pixels between lines.
  int VerticalSpace = 0;
  // Small letters a to z drawn and measured as capitals.
  char UpperCase = 0;
  // The request last loaded.
  ZFontStyle Style;

  // --- The font system (core/ZFont.cpp) ---
  // Counts one more user; the first starts FreeType. Never throws: a
  // library that fails to start stays null.
  static void Init();
  // Counts one user less; the last one deletes the face list (clearing the
  // scanned flag), every shared processor and then FreeType, under the font
  // lock. An unpaired Close changes nothing. Never throws.
  static void Close();
  static int GetUseCount() { return Initialized; }
  static FT_Library GetLibrary() { return Library; }

  // --- The installed faces (graphics/fonts) ---
  // Builds the face list once per process.
  static void ScanSystemFonts();
  // The scan itself; appends to the list. Throws nothing.
  static void ReScanSystemFonts();
  // The installed face of that name (case and diacritics ignored) whose
  // flags agree with bold and italic, or with acceptOtherStyle the first of
  // the name. Throws "Font {0} was not found in the system." and "Font {0}
  // was not found in the system with correct styles.".
  static void GetSystemFontDescriptor(const ZStringT<60>& face, char bold, char italic, char acceptOtherStyle,
                                      ZFontDescriptor& out);
  // The name of the cache file.
  static constexpr char SystemFontCacheName[] = "SystemFonts11all.cache";

  static FT_Library Library;
  static int Initialized;
  // Installed faces, sorted by face name, then upright before italic, then
  // regular before bold.
  static ZListT<ZFontDescriptor, ZItemType::Owned, 0, 0> SystemFonts;
  static char SystemFontsScanned;
  // Font files the scans opened (tests count them).
  static int ScannedFileOpens;
};
