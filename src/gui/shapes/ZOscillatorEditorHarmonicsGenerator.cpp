/*
 * Builds the window that generates an oscillator's harmonics and mixes them with those analyzed
 * from an audio file. The knobs write into the oscillator's edited harmonics, and changes end in
 * Generate, which recomputes the harmonics, requests a render and tells the editor. Changes to the
 * analysis (averaging, detection mode, position) first run the sample analysis again.
 * ActualiseSample is the counterpart for the display: it shows or hides the analyzer's controls
 * according to the audio present. The sample and period buffers belong to the oscillator and are
 * only pointed to here, so both sides work on the same audio.
 */
#include "gui/shapes/ZOscillatorEditorHarmonicsGenerator.h"

#include <sys/stat.h>

#include "audiofiles/ZAudioBuffer.h"
#include "core/ZException.h"
#include "core/ZRand.h"
#include "data/ZFile.h"
#include "data/ZXmlStore.h"
#include "dsp/ZOscillator.h"
#include "gui/ZControlContent.h"
#include "gui/ZControlValue.h"
#include "gui/ZLayout.h"
#include "gui/ZLayoutGrid.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZEdit.h"
#include "gui/controls/ZPanel.h"
#include "gui/controls/ZValueControls.h"
#include "gui/dialogs/ZFileDialog.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/shapes/ZActualiseTree.h"
#include "gui/shapes/ZOscillatorEditor.h"
#include "gui/values/ZValueEnum.h"
#include "gui/values/ZValueScale.h"
#include "gui/values/ZValueUnits.h"

namespace {

using S = ZStringT<60>;
using ZAveragingValue = ZValueScaleSqrT<ZValueNumber<double, double, 0, 0>>;


// Index of the mix between generator and analyzer. The settings 0 to 3 are in BuildGenerator and 5
// to 9 in BuildPostProcessor; this one is the gap between them, as its knob sits in the analyzer
// panel.
constexpr int ZSampleRatioSetting = 4;

// Both parts are needed: a buffer that has channels but a length of 0 counts as empty.
bool ZHasAudio(const ZAudioBuffer& buffer) { return buffer.GetChannelCount() > 0 && buffer.GetLength() > 0; }

}  // namespace

ZOscillatorEditorHarmonicsGenerator::ZOscillatorEditorHarmonicsGenerator(ZOscillator& oscillator,
                                                                         ZOscillatorEditor& editor)
    : ZWindow(ZDialogRoot(editor), S("SignalGenerator_Harmonics_Generator")),
      Oscillator(&oscillator),
      Editor(&editor),
      SampleBuffer(&oscillator.GetSampleBuffer()),
      PeriodBuffer(&oscillator.GetPeriodBuffer()) {
  MakeWindow(editor.IsModuleRoot ? nullptr : &editor, S("Harmonics generator"), 1, ZVector2DT<int>(0, 0),
             ZVector2DT<int>(1, 1), 0);
  SetCaptionType(ZCaptionType::Normal);
  // The controls show the oscillator's settings: a window state of another
  // time or oscillator must not write into them.
  SaveSubControlState = false;
  // The caption buttons alone would cut the caption short.
  MinClientSize.x = 600;
  SetHelpMessage(S("<name>Harmonics generator</name> is a powerful tool, that can generate various harmonics-based "
                   "timbres and even analyze a sample file and extract harmonics from it."));
  CreateCloseButton(ZContent());

  // Passing the window as the preset handler routes saving and recalling through SavePreset and
  // LoadPreset below.
  PresetManager.Initialize(*this, S("ShapeHarmonicGenerator"), this, S());
  PresetManager.CreateCaptionButtonRandom(*this, true, true);
  PresetManager.CreateCaptionButton(*this, 1, false, true, true);
  PresetManager.CreateCaptionButtonsCopyPaste(*this);

  // Set up before the panels, because AddGraphEditor hands the address of this member to both
  // graphs.
  PercentRenderer.Initialize(-100, 100, 50);

  // Children: the window's base deletes them when a later step throws.
  auto* generator = new ZPanel(*this, S("Generator"), 1);
  auto* postProcessor = new ZPanel(*this, S("PostProcessor"), 1);
  // The two knob panels share the top of the window, and the analyzer takes the client area that
  // remains.
  ZLayoutSide* top = new ZLayoutTop(*this);
  top->Add(*generator);
  top->Add(*postProcessor);
  auto* analyzer = new ZPanel(*this, S("SampleAnalyzer"), 1);
  SetClientLayout(analyzer);
  BuildGenerator(*generator);
  BuildPostProcessor(*postProcessor);
  BuildSampleAnalyzer(*analyzer);

  // Audio already in the oscillator's buffer is kept, so reopening the window does not read the
  // file again. An empty buffer is refilled from the remembered path if there is one. The result
  // of ReloadSample can be ignored, since a failure leaves the buffer cleared, the same state as
  // having no path.
  if (!ZHasAudio(*SampleBuffer)) {
    if (!Oscillator->SampleFilePath.IsEmpty())
      ReloadSample(*SampleBuffer, Oscillator->SampleFilePath);
    else
      SampleBuffer->Clear();
  }
  // Attached after the panels are built, because the reaction refreshes their controls; the
  // duplicate check prevents a double refresh.
  Oscillator->OnGeneratorNotify.AddAvoidDuplicates(this, &ZControl::OnPerformActualise);
  // Must come after BuildSampleAnalyzer and the reload: it uses the control pointers without
  // testing them and bases their visibility on what the buffer holds.
  ActualiseSample();
}

ZOscillatorEditorHarmonicsGenerator::~ZOscillatorEditorHarmonicsGenerator() = default;

void ZOscillatorEditorHarmonicsGenerator::BuildGenerator(ZControl& panel) {
  panel.SetCaption(S("Generator"), ZCaptionType::Normal);
  panel.SetHelpMessage(
      S("<name>Generator panel</name> contains parameters of the harmonics generator. By changing any of the "
        "parameters, the harmonics are changed, however only <reference>Random seed</reference> button changes the "
        "structure completely. The other parameters can be used to tweak the results."));
  ZLayout* row = new ZLayoutBottom(panel);
  auto* seed = new ZButton(panel, S("NewSeed"), ZContent("Random seed"));
  seed->SetHelpMessage(S("<name>Random seed</name> button generates a new series of harmonics. Pressing this button "
                         "will create a whole new timbre."));
  seed->OnButtonClick.Add(this, &ZOscillatorEditorHarmonicsGenerator::OnGenerate);
  row->Add(*seed);
  new ZLayoutGrid(panel, 4);
  // The order within a row is setting index, id, label, minimum, maximum, default, help. The
  // index, not the position in the table, decides which setting is edited, so rows may be moved
  // without changing what they control.
  const GeneratorKnob knobs[] = {
      {0, "Harmonicity", "Harmonicity", -1, 1, 0.5,
       "<name>Harmonicity</name> controls the ratio between natural harmonics and those which sound disharmonic "
       "(despite the title \"harmonics\"). Assuming that the 1st harmonic is the fundamental, 2nd harmonic is 1 "
       "octave above, 4th is 2 octaves above, both can be considered very natural. 3rd harmonic is 1 octave and a "
       "5th above the fundamental, and is still pretty harmonic, but less than the octaves. 5th harmonic is 2 "
       "octaves and a major 3rd above the fundamental. Such a tone may sound very disharmonic, in minor scales for "
       "example. Higher harmonics are often very disharmonic and produce typical ringing timbres. <p>When "
       "harmonicity parameter is set to 100%, only octaves are allowed. By lowering the value more and more "
       "disharmonics are created and with 0% all frequencies are allowed. For values below 0% disharmonics are "
       "preferred, hence you can expect more ringing timbres."},
      {1, "Slope", "Slope", -1, 1, -0.5,
       "<name>Slope</name> defines the amount of higher harmonics compared to lower ones. When 0%, the higher "
       "harmonics have the same levels as lower ones. Typically you use values below 0%, which attenuates the "
       "higher harmonics making the resulting sound darker. Similarly values above 0% make the sound brighter."},
      {2, "Fullness", "Fullness", 0, 1, 0.5,
       "<name>Fullness</name> controls the number of generated harmonics. With values around 0% the resulting "
       "timbers will contain only a few harmonics making the sound clear. Higher values increase number of "
       "harmonics making the timbre rich."},
      {3, "FundamentalMinimum", "Fundamental", 0, 1, 0.75,
       "<name>Fundamental</name> controls the minimum level of the fundamental (the 1st harmonic). Most sounds have "
       "a very strong fundamental as it carries the pitch."}};
  for (const GeneratorKnob& k : knobs) AddGeneratorKnob(panel, k);
}

void ZOscillatorEditorHarmonicsGenerator::BuildPostProcessor(ZControl& panel) {
  panel.SetCaption(S("Post-processor"), ZCaptionType::Normal);
  panel.SetHelpMessage(
      S("<name>Post-processor panel</name> contains parameters of the harmonics post-processor. The generator and "
        "sample analyzer first create a series of harmonics, the timbre. These harmonics are mixed depending on the "
        "<reference>Sample ratio</reference> parameter. After that the post-processor is engaged, which can further "
        "transform the harmonics in several ways."));
  new ZLayoutGrid(panel, 4);
  // Every default here is 0, which is the middle of the range for Sharpen and the lower end for
  // the other four.
  const GeneratorKnob knobs[] = {
      {5, "Sharpen", "Sharpen", -1, 1, 0,
       "<name>Sharpen</name> is a sort of soft compression/expanding unit. Values below 0% decrease the level of "
       "quiet harmonics, while values above 0% increase their level."},
      {6, "Noise", "Noise", 0, 1, 0,
       "<name>Noise</name> defines amount of noise added to the timbre. Noise can make the results dirty providing "
       "much richer timbres."},
      {7, "Clean", "Clean", 0, 1, 0,
       "<name>Clean</name> controls the threshold of a gate. It basically attenuates or removes harmonics below "
       "this level making the output cleaner."},
      {8, "Compress", "Compress", 0, 1, 0,
       "<name>Compress</name> reduces the dynamic range of the harmonics by increasing levels of the quiet ones, "
       "but keeping the levels of the loud ones."},
      {9, "Harmonize", "Harmonize", 0, 1, 0,
       "<name>Harmonize</name> creates additional higher harmonics from existing ones. This is especially useful "
       "to transform rich dirty disharmonic timbres into similarly rich but more harmonic timbres."}};
  for (const GeneratorKnob& k : knobs) AddGeneratorKnob(panel, k);
}

// Creates the knob for one table row. The row is read only during the call, so a temporary may be
// passed, as BuildSampleAnalyzer does.
ZKnob& ZOscillatorEditorHarmonicsGenerator::AddGeneratorKnob(ZControl& panel, const GeneratorKnob& k) {
  // The index k.Setting selects the value here and the event further down, so Generator and
  // OnGeneratorChange must keep the same numbering. A mismatch would make a knob edit one setting
  // and announce another.
  auto* value = new ZValuePercents(ZTypeStorage<double>::Bind(Oscillator->EditedHarmonics.Generator(k.Setting), 0),
                                   k.Min, k.Max);
  value->Default = k.Default;
  ZKnob& knob = panel.CreateLabelKnob(ZContent(S(k.Label), ZValue::TextContentFlags), S(k.Id), value, 1);
  knob.SetHelpMessage(S(k.Help));
  // The first listener regenerates the harmonics, the second raises the oscillator's event for
  // this one setting.
  knob.OnChange.Add(this, &ZOscillatorEditorHarmonicsGenerator::OnChangeSettings);
  knob.OnChange.Add(&Oscillator->OnGeneratorChange[k.Setting], &ZEvent<ZOnNotifyParams>::OnEvent);
  return knob;
}

ZGraphEditor* ZOscillatorEditorHarmonicsGenerator::AddGraphEditor(ZControl& panel, const char* id,
                                                                  const char* caption, const char* help) {
  auto* graph = new ZGraphEditor(panel, S(id));
  graph->SetCaption(S(caption), ZCaptionType::Small);
  graph->SetHelpMessage(S(help));
  graph->MinClientSize = ZVector2DT<int>(250, 150);
  // The renderer is a member shared by both graphs, not a copy for each; changing it alters both
  // vertical axes.
  graph->YAxisRenderer = &PercentRenderer;
  // Fixed limits of -1..1, so a quiet sample is drawn small and not stretched to the height of the
  // graph.
  graph->RangeMinY = -1;
  graph->RangeMaxY = 1;
  return graph;
}

void ZOscillatorEditorHarmonicsGenerator::BuildSampleAnalyzer(ZControl& panel) {
  ZOscillator& o = *Oscillator;
  panel.SetCaption(S("Sample analyzer"), ZCaptionType::Normal);
  panel.SetHelpMessage(
      S("<name>Sample analyzer panel</name> contains parameters of the sample analyzer. If there is no sample "
        "loaded, the sample analyzer is turned off. The analyzer takes the selected sample and a position within "
        "it, analyses one period of the signal waveform and produces the output set of harmonics. You can then "
        "combine these harmonics with the output of the generator using <reference>Sample ratio</reference> "
        "parameter.<p>The sample itself is not store with the plugin settings. Instead the path to the target "
        "sample file is stored along with the analyzed harmonics. If the sample file is not available, you cannot "
        "modify the analysis parameters and the last analyzed harmonics are used. This means that you actually "
        "don't need to have the sample file available on the computer on which you are using the settings."));

  ZLayout* row = new ZLayoutTop(panel);
  auto* load = new ZButton(panel, S("File"), ZContent("Load file"));
  load->SetHelpMessage(S("<name>Load file</name> button lets you select a sample file to analyse."));
  load->OnButtonClick.Add(this, &ZOscillatorEditorHarmonicsGenerator::OnLoadSample);
  row->Add(*load);

  new ZLayoutGrid(panel, 6);
  // Unlike the other generator knobs this one is remembered, because ActualiseSample has to show
  // and hide it. It still reports through OnChangeSettings: a new ratio mixes existing harmonics
  // and needs no new analysis.
  SampleRatio = &AddGeneratorKnob(
      panel, {ZSampleRatioSetting, "SampleRatio", "Sample ratio", 0, 1, 1,
              "<name>Sample ratio</name> controls the ratio between the harmonics generator and the sample analyzer. "
              "When this is 0% the sample analyzer is disabled. When this is 100% the harmonics generator is "
              "disabled."});

  // Bound to a field of the oscillator itself, not to the numbered generator settings, so this
  // knob is built by hand and not with AddGeneratorKnob.
  auto* averaging = new ZAveragingValue(ZTypeStorage<double>::Bind(o.SampleAveraging, 0), 1.0, 256.0);
  averaging->Default = 1;
  averaging->Format = ZStringT<4>("{0.1}x");
  Averaging =
      &panel.CreateLabelKnob(ZContent(S("Averaging"), ZValue::TextContentFlags), S("SampleAveraging"), averaging, 1);
  Averaging->SetHelpMessage(
      S("<name>Averaging</name> controls the number of iterations performed when extracting the sample harmonics. "
        "When a single iteration is taken, it is very prone to errors, because the tiny little part of the signal "
        "doesn't carry enough information to extract its structure accurately enough. By using multiple "
        "iterations, the errors are diminished and the true signal starts being dominant. Note that a higher value "
        "requires more CPU when analyzing the harmonics. Once the analysis is complete, it has no effect on the "
        "actual processing."));
  // Averaging, detection mode and position mark share this handler because they all change the
  // analysis itself; OnChangeSettings would only regenerate from the old result.
  Averaging->OnChange.Add(this, &ZOscillatorEditorHarmonicsGenerator::OnChangeSampleSettings);

  // The enumeration is stored as an int in the oscillator, so the storage is bound as int while
  // the value type supplies the choices.
  auto* mode = new ZValueEnumT<ZOscillator::ZHarmonicDetectionMode>(ZTypeStorage<int>::Bind(o.DetectionMode, 0));
  DetectionMode = new ZSwitcher(panel, S("DetectionMode"), mode, 1);
  DetectionMode->SetHelpMessage(
      S("<name>Detection mode</name> controls the algorithm used to detect the signal properties. "
        "<value>Quick</value> mode is the most efficient when it comes to CPU power, however it provides the least "
        "accurate results. All other modes have similar CPU requirements, but provide different results, mainly in "
        "terms of harmonic accuracy. There is no general comparison of audio quality, so you should experiment or "
        "simply leave the default value."));
  DetectionMode->OnChange.Add(this, &ZOscillatorEditorHarmonicsGenerator::OnChangeSampleSettings);
  // The label is a separate control. ActualiseSample reaches it through DetectionMode->Label and
  // hides it together with the switcher, or the caption would stay behind alone.
  panel.CreateLabelForControl<ZLabel>(ZContent(S("Detection mode")), *DetectionMode);

  ZLayout* bottom = new ZLayoutBottom(panel);
  // Starts with the status of the last analysis, and Generate replaces the text after every run.
  // It is read-only because it displays results and feeds nothing back.
  Log = new ZEditMultiLine(panel, S("Log"), o.AnalysisStatus);
  Log->SetReadOnly(true);
  bottom->Add(*Log);

  ZLayout* graphs = new ZLayoutHorizontal(panel);
  SampleEditor = AddGraphEditor(panel, "Sample", "Sample",
                                "<name>Sample graph</name> shows the analyzed sample and contains a position mark "
                                "which shows the position in the sample which is analyzed and from which the "
                                "harmonics are extracted. You can drag this vertical line to change this position.");
  PeriodEditor = AddGraphEditor(panel, "SamplePeriod", "Period",
                                "<name>Period graph</name> shows the image of one period of the analyzed signal.");
  // The mark works on the oscillator's SamplePosition through this pointer, so the new position is
  // already in place when OnChange starts the analysis. The oscillator must outlive the mark.
  PositionMark.ValuePointer = &o.SamplePosition;
  PositionMark.StdColor = ZStdColor::Red;
  PositionMark.OnChange.Add(this, &ZOscillatorEditorHarmonicsGenerator::OnChangeSampleSettings);
  // The editors keep their own ranges: time 0..1, level -1..1.
  SampleEditor->AddGraph(PositionMark, 0);
  SampleEditor->AddGraph(SampleImage, 0);
  PeriodEditor->AddGraph(PeriodImage, 0);
  graphs->Add(*SampleEditor);
  graphs->Add(*PeriodEditor);
}

// Loads the file into buffer and returns true, or returns false with the buffer cleared. No old
// sample survives a failure, so callers may ignore the result and simply look at the buffer.
bool ZOscillatorEditorHarmonicsGenerator::ReloadSample(ZAudioBuffer& buffer, const ZStringT<60>& path) {
  // A FIFO or a device would block or read without end.
  struct stat info;
  // The tests run from left to right, so info is read only after stat has filled it. stat follows
  // symbolic links: a link to a regular file is accepted, a directory is refused.
  if (path.IsEmpty() || ::stat(ZPrivate::ZSystemPathText(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    buffer.Clear();
    return false;
  }
  // A file that cannot be read is not reported. The settings carry the harmonics analyzed earlier,
  // so the oscillator can work without the file.
  try {
    buffer.Load(path);
  } catch (const ZException&) {
    // Loading may have stopped halfway; clearing keeps a partial sample from being taken for audio
    // by ZHasAudio.
    buffer.Clear();
    return false;
  }
  return true;
}

void ZOscillatorEditorHarmonicsGenerator::Actualise() {
  ZControl::Actualise();
  // The base call is followed by a walk over the child controls, so that the knobs show values
  // which were changed in the oscillator from elsewhere.
  ZActualiseTree(*this);
}

// Recomputes the harmonics from the edited settings and brings the displays up to date. copy
// decides whether the edited settings are also taken over through InitializeByEdited;
// OnChangeSettings is the one caller that may pass false.
void ZOscillatorEditorHarmonicsGenerator::Generate(bool copy) {
  ZOscillator& o = *Oscillator;
  // Runs before the render request, which would otherwise work with the previous harmonics.
  o.HarmonicGenerator(o.EditedHarmonics);
  o.RequestRender(false);
  if (copy) o.InitializeByEdited();
  // Log and PeriodEditor are tested because they exist only once BuildSampleAnalyzer has run.
  if (Log) Log->SetText(o.AnalysisStatus);
  if (ZHasAudio(*PeriodBuffer)) PeriodImage.Buffer = PeriodBuffer;
  // The buffer's address usually stays the same while its content changes, so the image cannot
  // tell by the pointer that it is outdated; the flag says so.
  PeriodImage.ImageFlags |= ZAudioImageGraph::Dirty;
  if (PeriodEditor) PeriodEditor->Invalidate();
  Editor->Invalidate();
  // Listeners of the editor are told at once and after the harmonics are complete, so they do not
  // pick up a half-finished state.
  Editor->ExecuteOnChangeImmediately();
}

// Matches the analyzer's controls to the audio at hand. It must be called whenever SampleBuffer
// has been filled or cleared, as the images hold plain pointers to it.
void ZOscillatorEditorHarmonicsGenerator::ActualiseSample() {
  const bool audio = ZHasAudio(*SampleBuffer);
  // The ratio stays useful without audio. If a preset's file is missing, the buffer is empty, but
  // with SampleAvailable set the knob is still shown, while the graphs, the log and the analysis
  // controls are hidden.
  SampleRatio->Visible = audio || Oscillator->SampleAvailable;
  for (ZControl* c : {static_cast<ZControl*>(SampleEditor), static_cast<ZControl*>(PeriodEditor),
                      static_cast<ZControl*>(Log), static_cast<ZControl*>(Averaging),
                      static_cast<ZControl*>(DetectionMode)})
    c->Visible = audio;
  if (DetectionMode->Label) DetectionMode->Label->Visible = audio;
  // An empty buffer is replaced by null, so the image is not given a buffer without samples.
  SampleImage.Buffer = audio ? SampleBuffer : nullptr;
  SampleImage.ImageFlags |= ZAudioImageGraph::Dirty;
  PeriodImage.Buffer = ZHasAudio(*PeriodBuffer) ? PeriodBuffer : nullptr;
  PeriodImage.ImageFlags |= ZAudioImageGraph::Dirty;
  // The visibility must be final before this point, since the minimum size and the layout that
  // follows depend on which controls are shown.
  DetectMinimalSize();
  Initialize();
}

bool ZOscillatorEditorHarmonicsGenerator::SavePreset(ZXmlItem& item, int kind, ZControl& control, char flags,
                                                     const ZStringT<60>& name) {
  // A cancelled naming step ends here, before any generator settings are written into item.
  if (!ZPresetBase::SavePreset(item, kind, control, flags, name)) return false;
  ZXmlStore store(item, ZXmlStore::Saving);
  Oscillator->StoreHarmonicGenerator(store);
  return true;
}

bool ZOscillatorEditorHarmonicsGenerator::LoadPreset(ZXmlItem& item, ZControl*) {
  ZXmlStore store(item, 0);
  // The direction depends on the store: opened without Saving, this same call reads the settings,
  // including SampleFilePath, which the next step needs.
  Oscillator->StoreHarmonicGenerator(store);
  // The buffer still holds the sample of the previous settings. It is either replaced or cleared,
  // so that old audio is never shown beside new harmonics.
  if (!Oscillator->SampleFilePath.IsEmpty())
    ReloadSample(*SampleBuffer, Oscillator->SampleFilePath);
  else
    SampleBuffer->Clear();
  // Generate runs before ActualiseSample, so the period image is set up from the buffer as it is
  // after generating.
  Generate(true);
  ActualiseSample();
  ZControl::Initialize();
  return true;
}

// Despite the name no stored preset is read: the oscillator randomizes its own generator settings,
// and the harmonics are computed from those.
void ZOscillatorEditorHarmonicsGenerator::RandomizeUsingPresets() {
  Oscillator->RandomizeHarmonicGenerator(1);
  Oscillator->HarmonicGenerator(Oscillator->EditedHarmonics);
  // The random timbre does not keep the loaded audio. With the buffer empty, ActualiseSample hides
  // the graphs and the analysis controls.
  SampleBuffer->Clear();
  ActualiseSample();
  Generate(true);
  ZControl::Initialize();
}

void ZOscillatorEditorHarmonicsGenerator::OnChangeSettings(ZOnNotifyParams&) {
  // copy is false in a single case: a ParameterSet exists and the oscillator is Assignable.
  // Without a ParameterSet, or with one that is not Assignable, the edited settings are taken over
  // immediately.
  ZGuard("ZOscillatorEditorHarmonicsGenerator::OnChangeSettings",
         [&] { Generate(Oscillator->ParameterSet ? !Oscillator->Assignable : true); });
}

void ZOscillatorEditorHarmonicsGenerator::OnChangeSampleSettings(ZOnNotifyParams&) {
  ZGuard("ZOscillatorEditorHarmonicsGenerator::OnChangeSampleSettings", [&] {
    // The analysis comes first because Generate mixes its result into the harmonics; in the
    // reverse order each change would show up one step late.
    Oscillator->HarmonicGeneratorAnalyzeSample();
    Generate(true);
  });
}

void ZOscillatorEditorHarmonicsGenerator::OnGenerate(ZOnClickParams&) {
  ZGuard("ZOscillatorEditorHarmonicsGenerator::OnGenerate", [&] {
    unsigned int u = ZRandT<ZRandBase, unsigned int>::Next();
    // The largest 32-bit value is mapped to 0, so a seed drawn here lies between 0 and 4294967294.
    if (u == 4294967295u) u = 0;
    // Widening to 64 bits keeps the upper half of the range positive: 3000000000 stays as it is,
    // whereas a signed 32-bit type could not hold it.
    Oscillator->Seed = int64(u);
    Generate(true);
  });
}

void ZOscillatorEditorHarmonicsGenerator::OnLoadSample(ZOnClickParams&) {
  ZGuard(
      "ZOscillatorEditorHarmonicsGenerator::OnLoadSample",
      [&] {
        // The file is read straight into the oscillator's buffer, without a local copy in between.
        // On cancel the path, the harmonics and the display are left alone.
        if (!ZFileDialog::BrowseForAudioFile(*this, *SampleBuffer, S("Analyse audio file"), S("AudioFileAnalysis"),
                                             nullptr, S("/")))
          return;
        // The path is what gets stored in place of the audio; the constructor and LoadPreset use
        // it to find the file again.
        Oscillator->SampleFilePath = SampleBuffer->FileName;
        SampleImage.Buffer = SampleBuffer;
        SampleImage.ImageFlags |= ZAudioImageGraph::Dirty;
        SampleEditor->Invalidate();
        Generate(true);
        // Comes last, so that controls hidden for lack of audio appear once the new sample and its
        // harmonics are in place.
        ActualiseSample();
      },
      [&](const ZException& e) {
        ZShowError(*this, ZContent(e.GetMessage()), S());
        // The failed attempt may have altered the shared buffer, so the controls are matched to
        // whatever it holds now.
        ActualiseSample();
      });
}
