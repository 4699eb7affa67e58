/*
 * Turns the level of a marked stretch of an audio file into the points of the graph's envelope.
 * Loading fills Audio, then runs Generate to rebuild the envelope and ActualiseSample to fit the
 * window to the new sample. The detail knob and the two marks go through OnChangeSampleSettings
 * straight to Generate, which reads their values from Detail, StartPosition and EndPosition.
 * Generate replaces the whole envelope under that envelope's own lock and measures the first
 * channel only.
 */
#include "gui/shapes/ZSampleLevelAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/ZException.h"
#include "core/ZLock.h"
#include "dsp/ZEnvelope.h"
#include "gui/ZControlValue.h"
#include "gui/ZLayout.h"
#include "gui/controls/ZButton.h"
#include "gui/dialogs/ZFileDialog.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/shapes/ZEnvelopeGraph.h"

namespace {

const char* const ZAnalyzerCaption = "Convert audio level into graph";

// A time in seconds as a sample index of 0 .. length - 1.
long long ZAnalyzerSample(double seconds, double rate, int length) {
  // At a rate of 44100, 0.5 seconds gives sample 22050; 2 seconds in a file of 44100 samples is
  // cut to 44099.
  double s = std::rint(seconds * rate);
  if (s > length - 1) s = length - 1;
  // Written as a negated comparison so that a NaN ends up at 0 as well as a negative value.
  if (!(s >= 0)) s = 0;
  return (long long)s;
}

}  // namespace

ZEnvelopeGraphMenu::ZSampleLevelAnalyzer::ZSampleLevelAnalyzer(ZControl& parent, ZEnvelopeGraph& graph)
    : ZWindow(ZDialogRoot(parent), ZStringT<60>("SampleLevelAnalyzer")),
      Graph(&graph),
      Detail(ZTypeStorage<double>(0.01, 1), 1e-4, 1.0) {
  MakeWindow(parent.IsModuleRoot ? nullptr : &parent, ZStringT<60>(ZAnalyzerCaption), 1, ZVector2DT<int>(0, 0),
             ZVector2DT<int>(1, 1), 0);
  // The layout alone would cut the caption short.
  MinClientSize.x = 300;
  PercentAxis.Initialize(0, 100, 20);
  // A 4000th and a 400th of the range per step.
  Detail.Inc = 2.49975e-4;
  Detail.MaxInc = 0.00249975;
  // In seconds, as Generate multiplies it by the sample rate: at 44100 the default makes one point
  // per 441 samples.
  Detail.Default = 0.01;

  CreateCloseButton(ZContent());
  auto* row = new ZLayoutTop(*this);
  LoadButton = new ZButton(*this, ZStringT<60>("File"), ZContent("Load file"));
  LoadButton->SetHelpMessage(
      ZStringT<60>("<name>Load file</name> button lets you select an audio file to analyse."));
  LoadButton->OnButtonClick.Add(this, &ZSampleLevelAnalyzer::OnLoadClick);
  row->Add(*LoadButton);
  ZKnob& knob = CreateLabelKnob(ZContent("Detail"), ZStringT<60>(), &Detail, 0);
  knob.SetHelpMessage(ZStringT<60>(
      "<name>Detail</name> controls how the time interval represented by one point. Lower this value to create "
      "more points hence more accurate curve at the expense of higher CPU requirements when using the graph. Too "
      "many points may also produce too erratic results. Increase this value to get a smoother graph."));
  knob.OnChange.Add(this, &ZSampleLevelAnalyzer::OnChangeSampleSettings);

  SampleEditor = new ZGraphEditor(*this, ZStringT<60>("Sample"));
  SampleEditor->SetCaption(ZStringT<60>("Sample"), ZCaptionType::Small);
  // Stays hidden until ActualiseSample finds audio to show.
  SampleEditor->Visible = false;
  StartMark.Name = ZStringT<60>("Start");
  // The mark works directly on the member that Generate reads, in seconds, so the handler has no
  // value to copy.
  StartMark.ValuePointer = &StartPosition;
  StartMark.OnChange.Add(this, &ZSampleLevelAnalyzer::OnChangeSampleSettings);
  EndMark.Name = ZStringT<60>("End");
  EndMark.ValuePointer = &EndPosition;
  EndMark.OnChange.Add(this, &ZSampleLevelAnalyzer::OnChangeSampleSettings);
  SampleEditor->AddGraph(StartMark, 1);
  SampleEditor->AddGraph(EndMark, 1);
  SampleEditor->AddGraph(Waveform, 1);
  SampleEditor->MinClientSize = ZVector2DT<int>(250, 150);
  SampleEditor->SetXUnitCallback(ZGraphEditor::TimeMSUnitNameCallback);
  SampleEditor->XAxisRenderer = &TimeAxis;
  SampleEditor->YAxisRenderer = &PercentAxis;
  SampleEditor->RangeMinY = -1;
  SampleEditor->RangeMaxY = 1;
  SetClientLayout(SampleEditor);
  SampleEditor->SetHelpMessage(
      ZStringT<60>("<name>Sample graph</name> shows the analyzed sample and contains a position marks which "
                   "control the portion of the audio to be analyzed."));
}

ZEnvelopeGraphMenu::ZSampleLevelAnalyzer::~ZSampleLevelAnalyzer() = default;

void ZEnvelopeGraphMenu::ZSampleLevelAnalyzer::OnLoadClick(ZOnClickParams&) {
  ZOnNotifyParams params(this);
  OnLoadSample(params);
}

void ZEnvelopeGraphMenu::ZSampleLevelAnalyzer::OnLoadSample(ZOnNotifyParams&) {
  ZGuard(
      "ZEnvelopeGraphMenu::ZSampleLevelAnalyzer::OnLoadSample",
      [&] {
        Audio.Clear();
        // Detached before the dialog opens, so the waveform refers to no buffer while the audio is
        // being replaced.
        Waveform.Buffer = nullptr;
        Waveform.ImageFlags |= ZAudioImageGraph::Dirty;
        if (!ZFileDialog::BrowseForAudioFile(*this, Audio, ZStringT<60>(ZAnalyzerCaption),
                                             ZStringT<60>("SampleLevelAnalyzerLoad"), nullptr, ZStringT<60>("/")))
          return;
        FileName = Audio.FileName;
        Waveform.Buffer = &Audio;
        Waveform.ImageFlags |= ZAudioImageGraph::Dirty;
        SampleEditor->Invalidate();
        // The marks may still hold positions from a longer file; Generate limits them to the new
        // length itself and so does not depend on the ranges set afterwards.
        Generate();
        ActualiseSample();
      },
      [&](const ZException& e) {
        ZShowError(*this, ZContent(e.GetMessage()), ZStringT<60>());
        // Brings the window in line with whatever the failed load left in Audio, hiding the graph
        // when that is nothing.
        ActualiseSample();
      });
}

void ZEnvelopeGraphMenu::ZSampleLevelAnalyzer::OnChangeSampleSettings(ZOnNotifyParams&) {
  ZGuard("ZEnvelopeGraphMenu::ZSampleLevelAnalyzer::OnChangeSampleSettings", [&] { Generate(); });
}

void ZEnvelopeGraphMenu::ZSampleLevelAnalyzer::Generate() {
  ZEnvelope* envelope = Graph ? Graph->GetEnvelope() : nullptr;
  const int length = Audio.GetLength();
  // Leaves before the envelope is touched, so without audio the existing curve survives.
  if (!envelope || Audio.GetChannelCount() < 1 || length < 1) return;
  const double rate = Audio.GetSampleRate();
  const double detail = Detail.GetValue();
  // Held until the method returns, so code taking the same lock does not meet a half-built curve.
  ZLockerT<1> lock(envelope->Synchronizer, true, 1);
  envelope->DeleteAll();
  // Counted here as well as at the end, so the emptying is recorded even if adding a point throws.
  envelope->BumpChangeCounter();
  const long long first = ZAnalyzerSample(StartPosition, rate, length);
  const long long end = ZAnalyzerSample(EndPosition, rate, length);
  // Marks that coincide or are crossed add no points, but the emptied envelope still goes through
  // the repair below.
  if (first < end) {
    // A window that rounds to no sample still advances by one.
    const double rounded = std::rint(detail * rate);
    const long long window = rounded >= 1 ? (long long)std::min(rounded, double(length)) : 1;
    // Stretches the marked part over the envelope's X range. For marks at samples 1000 and 5410
    // and a window of 441, ten points result, at 0, 0.1 and so on up to 0.9 of the range.
    const double scale = (envelope->MaxX - envelope->MinX) / double(end - first);
    const float* samples = Audio.GetChannel(0);
    float peak = 0;
    for (long long p = first;; p += window) {
      // Bounded by the end of the audio, not by the end mark: the last window may read past the
      // mark but not past the buffer.
      const long long n = std::min((long long)length - p, window);
      float level = 0;
      for (long long k = 0; k < n; ++k) level = std::max(level, std::fabs(samples[p + k]));
      // The pointer keeps ownership until AddItem has succeeded, so a throw there leaks nothing.
      // The level goes in unscaled because the overall peak is not known yet.
      std::unique_ptr<ZEnvelopeItem> item(new ZEnvelopeItem(envelope->MinX + double(p - first) * scale, level, 0));
      envelope->AddItem(item.get());
      item.release();
      peak = std::max(peak, level);
      if (p + window >= end) break;
    }
    // Scales the loudest window to MaxY. With a Y range of 0 .. 1 and a peak of 0.25 the factor is
    // 4, and a level of 0.1 becomes 0.4. The lower bound prevents a division by zero on silence,
    // whose points all land on MinY.
    const double factor = (envelope->MaxY - envelope->MinY) / std::max(double(peak), 1e-10);
    for (int i = 0; i < envelope->GetCount(); ++i) {
      double& y = envelope->GetItem(i).y;
      y = y * factor + envelope->MinY;
    }
  }
  envelope->Sort();
  envelope->RepairFull();
  envelope->BumpChangeCounter();
}

void ZEnvelopeGraphMenu::ZSampleLevelAnalyzer::ActualiseSample() {
  const bool loaded = Audio.GetChannelCount() > 0 && Audio.GetLength() > 0;
  SampleEditor->Visible = loaded;
  if (loaded) {
    Waveform.Buffer = &Audio;
    Waveform.ImageFlags |= ZAudioImageGraph::Dirty;
    // The visible range, both marks and the time axis share this one length, so a mark can reach
    // the end of the sample.
    const double duration = Audio.GetLength() / Audio.GetSampleRate();
    SampleEditor->RangeMinX = 0;
    SampleEditor->RangeMaxX = duration;
    StartMark.MaxX = duration;
    EndMark.MaxX = duration;
    TimeAxis.Initialize(0, duration, 0.1, 1.7e308);
  }
  // Needed in both cases, since showing or hiding the graph changes the room the window needs.
  DetectMinimalSize();
  Initialize();
}
