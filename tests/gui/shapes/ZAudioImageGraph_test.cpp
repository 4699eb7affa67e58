#include "gui/shapes/ZAudioImageGraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/ZDrawerToZBitmap.h"
#include "support/ZAudioPictureScenes.h"
#include "support/ZFontTest.h"
#include "support/ZGraphEditorTest.h"
#include "support/ZSnapshotTest.h"

namespace ZAudioImageGraphTests {
namespace {

const std::string SnapshotsDir = std::string(VANDRELL_TESTS_DIR) + "/gui/shapes/snapshots/";

// A graph in the plain 200 x 100 editor of the test window; the field is
// the whole editor.
class AudioImageGraph : public ::testing::Test {
protected:
  AudioImageGraph() {
    W.Attach(Window);
    W.Editor->AddGraph(Graph, 0);
  }
  // Draws the graph over the window's idle background.
  void Paint() { W.PaintWhole(); }
  bool FieldIsBackground() const {
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x)
        if (W.At(x, y) != ZGraphEditorTestWindow::Background()) return false;
    return true;
  }

  ZGraphEditorTestWindow W;
  ZControl Window{W.Module.GetRootControl(), ZStringT<60>("W")};
  ZAudioImageGraph Graph;
  ZAudioBuffer Signal;
};

// The pictures of the audio files' test signal (a decaying chirp on the
// left, a chord on the right): both channels in the default red and green,
// the right channel alone in a colour of the graph's own and its second
// hue, vertical, a zoomed window, and spectrograms across and along.
TEST_F(AudioImageGraph, PicturesOfTheTestSignal) {
  ZAudioPictureSignal(Signal);
  Graph.Buffer = &Signal;
  struct Scene {
    const char* name;
    void (*set)(ZAudioImageGraph& graph, ZGraphEditor& editor);
  };
  const std::vector<Scene> scenes{
      {"stereo", [](ZAudioImageGraph&, ZGraphEditor&) {}},
      {"right channel coloured",
       [](ZAudioImageGraph& g, ZGraphEditor&) {
         g.Channel = 1;
         g.Color = ZColor(255, 200, 0, 255);
       }},
      {"vertical", [](ZAudioImageGraph& g, ZGraphEditor&) { g.ImageFlags |= ZAudioImageGraph::Vertical; }},
      {"zoomed",
       [](ZAudioImageGraph&, ZGraphEditor& e) {
         e.MinX.Set(0.25);
         e.MaxX.Set(0.3);
         e.MinY.Set(0.25);
         e.MaxY.Set(0.75);
       }},
      {"spectrogram", [](ZAudioImageGraph& g, ZGraphEditor&) { g.ImageFlags |= ZAudioImageGraph::Spectrogram; }},
      {"spectrogram of the right channel",
       [](ZAudioImageGraph& g, ZGraphEditor&) {
         g.ImageFlags |= ZAudioImageGraph::Spectrogram;
         g.Channel = 1;
       }},
      {"spectrogram vertical",
       [](ZAudioImageGraph& g, ZGraphEditor&) {
         g.ImageFlags |= ZAudioImageGraph::Spectrogram | ZAudioImageGraph::Vertical;
       }},
  };
  ZBitmap strip;
  strip.Create({200 * int(scenes.size()), 100});
  std::vector<std::string> names;
  for (size_t s = 0; s < scenes.size(); ++s) {
    Graph.Channel = -1;
    Graph.Color = ZColor(255, 255, 255, 0);
    Graph.ImageFlags = ZAudioImageGraph::Dirty;
    W.Editor->MinX.Set(0);
    W.Editor->MaxX.Set(1);
    W.Editor->MinY.Set(0);
    W.Editor->MaxY.Set(1);
    scenes[s].set(Graph, *W.Editor);
    W.Editor->Actualise();
    Paint();
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) strip.At(int(s) * 200 + x, y) = W.At(x, y);
    names.push_back(scenes[s].name);
  }
  ZExpectSnapshot(strip, SnapshotsDir + "audio_image_graph.png", names, 4);
}

TEST_F(AudioImageGraph, ThePictureIsRenderedOnceUntilTheViewOrTheFieldChanges) {
  ZAudioPictureSignal(Signal);
  Graph.Buffer = &Signal;
  Paint();
  ASSERT_EQ(Graph.Image.GetWidth(), 200);
  ASSERT_EQ(Graph.Image.GetHeight(), 100);
  EXPECT_TRUE(Graph.Image.IsChanged());
  const std::vector<ZColor> first = W.Pixels();
  Graph.Image.ClearChanged();
  Paint();
  EXPECT_FALSE(Graph.Image.IsChanged()) << "the second paint rendered again";
  EXPECT_EQ(W.Pixels(), first);

  // A zoom sets the view window and tells the graphs.
  W.Editor->MinX.Set(0.5);
  W.Editor->ActualiseState();
  Paint();
  EXPECT_TRUE(Graph.Image.IsChanged()) << "a zoom keeps the old picture";
  EXPECT_NE(W.Pixels(), first);

  Graph.Image.ClearChanged();
  W.Editor->Size = ZVector2DT<int>(150, 80);
  W.Editor->ClientRect = W.Editor->VisibleRect = ZRectT<int>(0, 0, 149, 79);
  Paint();
  EXPECT_TRUE(Graph.Image.IsChanged());
  EXPECT_EQ(Graph.Image.GetWidth(), 150);
  EXPECT_EQ(Graph.Image.GetHeight(), 80);
}

TEST_F(AudioImageGraph, ColoursAndTheValueWindow) {
  // Full scale on the left, silence on the right.
  Signal.Allocate(2, 400);
  for (int i = 0; i < 400; ++i) {
    Signal.GetChannel(0)[i] = 1.0f;
    Signal.GetChannel(1)[i] = 0.0f;
  }
  Graph.Buffer = &Signal;
  Graph.Opacity = 1.0f;
  W.Editor->Actualise();
  Graph.ActualiseBitmap(*W.Editor, W.Drawer);
  // The flat style's shape colour has value 40: the default colours take
  // value 64, red for even channels and green for odd ones.
  const ZColor top = Graph.Image.At(100, 0), middle = Graph.Image.At(100, 50);
  EXPECT_EQ(top.R, 64);
  EXPECT_EQ(top.G, 0);
  EXPECT_EQ(top.B, 0);
  EXPECT_GT(top.A, 0) << "full scale reaches the field's top row";
  EXPECT_EQ(middle.R, 0);
  EXPECT_EQ(middle.G, 64);
  EXPECT_GT(middle.A, 0);
  EXPECT_EQ(Graph.Image.At(100, 25).A, 0) << "transparent where nothing is drawn";

  // A colour of its own draws odd channels with the hue 40 steps on.
  Graph.Color = ZColor(0, 0, 200, 255);
  Graph.ImageFlags |= ZAudioImageGraph::Dirty;
  Graph.ActualiseBitmap(*W.Editor, W.Drawer);
  ZColor second = Graph.Color;
  second.SetHSV(uint8(170 + 40), uint8(255), uint8(200));
  EXPECT_EQ(Graph.Image.At(100, 0).B, 200);
  EXPECT_EQ(Graph.Image.At(100, 50).R, second.R);
  EXPECT_EQ(Graph.Image.At(100, 50).B, second.B);
}

// One channel is shown through a view of its samples that keeps the
// buffer's rate: the spectrogram of channel 1 of a 24 kHz buffer is that of
// a mono buffer of the same samples.
TEST_F(AudioImageGraph, OneChannelKeepsTheBuffersRate) {
  const int length = 6000;
  ZAudioBuffer stereo, mono;
  stereo.Create(2, 24000, length, 1);
  mono.Create(1, 24000, length, 1);
  for (int i = 0; i < length; ++i)
    stereo.GetChannel(1)[i] = mono.GetChannel(0)[i] = float(0.5 * std::sin(6.283185307179586 * 3000 * i / 24000.0));
  W.Editor->Actualise();
  Graph.ImageFlags |= ZAudioImageGraph::Spectrogram;
  Graph.Buffer = &mono;
  Graph.ActualiseBitmap(*W.Editor, W.Drawer);
  const ZBitmap whole = Graph.Image;
  Graph.Buffer = &stereo;
  Graph.Channel = 1;
  Graph.ImageFlags |= ZAudioImageGraph::Dirty;
  Graph.ActualiseBitmap(*W.Editor, W.Drawer);
  ASSERT_EQ(Graph.Image.GetWidth(), whole.GetWidth());
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; x += 20) ASSERT_EQ(Graph.Image.At(x, y), whole.At(x, y)) << x << "," << y;
  Graph.Buffer = nullptr;
}

// Pictures that cannot be made are empty, and nothing of them is painted.
TEST_F(AudioImageGraph, NothingToShowLeavesAnEmptyPicture) {
  Paint();  // without a buffer
  EXPECT_EQ(Graph.Image.GetWidth(), 0);
  EXPECT_TRUE(FieldIsBackground());

  struct Case {
    const char* name;
    int channels, length;
    int channel;
    ZVector2DT<int> size;
  };
  const Case cases[] = {
      {"channel equal to the count", 2, 100, 2, {200, 100}},
      {"channel below -1", 2, 100, -2, {200, 100}},
      {"no samples", 2, 0, -1, {200, 100}},
      {"no channels", 0, 0, -1, {200, 100}},
      {"a field one column short", 1, 100, -1, {0, 100}},
      {"a field one row short", 1, 100, -1, {200, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZAudioBuffer buffer;
    if (c.channels > 0) {
      buffer.Create(c.channels, 48000, c.length, 1);
      if (c.length > 0) buffer.GetChannel(0)[0] = 1.0f;
    }
    Graph.Buffer = &buffer;
    Graph.Channel = c.channel;
    Graph.ImageFlags |= ZAudioImageGraph::Dirty;
    W.Editor->Size = c.size;
    // The field lies one pixel inside an editor of no width or height.
    W.Editor->Field = ZRectT<int>(0, 0, c.size.x - 1, c.size.y - 1);
    Graph.Paint(*W.Editor, W.Drawer);
    EXPECT_EQ(Graph.Image.GetWidth(), 0);
    EXPECT_EQ(Graph.Image.GetPixels(), nullptr);
    Graph.ImageFlags |= ZAudioImageGraph::Spectrogram;
    Graph.Paint(*W.Editor, W.Drawer);
    EXPECT_EQ(Graph.Image.GetWidth(), 0);
    Graph.ImageFlags &= uint8(~ZAudioImageGraph::Spectrogram);
  }
  Graph.Buffer = nullptr;
}

// A software drawer that answers one font and records the texts written.
class TextRecordingDrawer : public ZDrawerToZBitmap {
public:
  explicit TextRecordingDrawer(ZBitmap* bitmap) : ZDrawerToZBitmap(bitmap) {}
  ZFont* GetFont(ZStdFont::Enum font) override {
    Fonts.push_back(font);
    return &Synthetic.Font;
  }
  ZColor GetColor(ZStdColor::Enum) override { return ZColor(20, 30, 40, 100); }
  void AlignedTextOutCore(ZFont&, ZRectT<int> rect, const ZStringT<60>& text, ZSet<char> flags, ZColor colour,
                          ZColorOp::Enum) override {
    Texts.push_back(ZToStd(text));
    Rects.push_back(rect);
    Flags.push_back(flags.GetBits());
    Colours.push_back(colour);
  }
  static std::string ZToStd(const ZStringT<60>& s) {
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i) out += char(s[i]);
    return out;
  }
  ZSyntheticFont Synthetic;
  std::vector<ZStdFont::Enum> Fonts;
  std::vector<std::string> Texts;
  std::vector<ZRectT<int>> Rects;
  std::vector<int> Flags;
  std::vector<ZColor> Colours;
};

TEST_F(AudioImageGraph, TheDurationIsWrittenTopRightInSecondsAndMilliseconds) {
  struct Case {
    double rate;
    int length;
    const char* text;  // null: none
  };
  const Case cases[] = {
      {44100, 66150, "1.500"}, {48000, 10, "0.000"}, {48000, 47999, "1.000"},
      {1000, 61234, "61.234"}, {0, 100, nullptr},    {-44100, 100, nullptr},
  };
  W.Editor->Actualise();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    ZAudioBuffer buffer;
    buffer.Create(1, c.rate, c.length, 1);
    buffer.SetSampleRate(c.rate);
    Graph.Buffer = &buffer;
    Graph.ImageFlags |= ZAudioImageGraph::ShowDuration | ZAudioImageGraph::Dirty;
    ZBitmap frame;
    frame.Create({200, 100});
    TextRecordingDrawer drawer(&frame);
    Graph.Paint(*W.Editor, drawer);
    if (!c.text) {
      EXPECT_TRUE(drawer.Texts.empty());
      continue;
    }
    ASSERT_EQ(drawer.Texts.size(), 1u);
    EXPECT_EQ(drawer.Texts[0], c.text);
    EXPECT_EQ(drawer.Flags[0], 2);
    EXPECT_EQ(drawer.Rects[0], W.Editor->Field);
    EXPECT_EQ(drawer.Colours[0], ZColor(20, 30, 40, 255));
    ASSERT_FALSE(drawer.Fonts.empty());
    EXPECT_EQ(drawer.Fonts.back(), ZStdFont::Large1);
  }
  Graph.Buffer = nullptr;
}

}  // namespace
}  // namespace ZAudioImageGraphTests
