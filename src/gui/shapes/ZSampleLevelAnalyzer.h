#pragma once
// ZEnvelopeGraphMenu::ZSampleLevelAnalyzer: the window that turns the level
// of an audio file into an envelope. The user loads a file, marks the
// portion to analyse with the "Start" and "End" lines of the "Sample" view
// and sets the detail (the time one point stands for); the envelope's
// points are replaced by the peak levels of successive windows of that
// portion, scaled so that the loudest window reaches the envelope's MaxY.
// Every change of the detail or of a mark generates again.
//
// User-interface thread. Generate holds the envelope's synchronizer
// (waiting, exclusive) while it replaces the points and allocates them;
// handlers let no exception out (a ZException is shown).
#include "audiofiles/ZAudioBuffer.h"
#include "gui/ZControl.h"
#include "gui/graphs/ZAxisRenderer.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/graphs/ZLineGraph.h"
#include "gui/shapes/ZAudioImageGraph.h"
#include "gui/shapes/ZEnvelopeGraphMenu.h"
#include "gui/values/ZValueScale.h"
#include "gui/values/ZValueUnits.h"

class ZButton;

class ZEnvelopeGraphMenu::ZSampleLevelAnalyzer : public ZWindow {
public:
  // Builds the window over parent's window for graph's envelope. Throws
  // what making the system window throws.
  ZSampleLevelAnalyzer(ZControl& parent, ZEnvelopeGraph& graph);
  ~ZSampleLevelAnalyzer() override;

  // The "Load file" button: asks for a file, then generates.
  void OnLoadSample(ZOnNotifyParams& params);
  // The detail knob and the marks.
  void OnChangeSampleSettings(ZOnNotifyParams& params);
  // Replaces the envelope's points by the levels of the marked portion of
  // the first channel; nothing without audio. Throws ZException when the
  // lock cannot be taken, std::bad_alloc.
  void Generate();
  // Shows the "Sample" view while audio is loaded and fits its time scale
  // and the marks to the audio's duration.
  void ActualiseSample();

  ZEnvelopeGraph* Graph;
  ZAudioImageGraph Waveform;
  // Child of the window.
  ZGraphEditor* SampleEditor = nullptr;
  ZAudioBuffer Audio;
  ZLineGraphVertical StartMark;
  ZLineGraphVertical EndMark;
  ZAxisRendererTimeMS TimeAxis;
  ZAxisRendererPercents PercentAxis;
  ZStringT<60> FileName;
  // Seconds.
  double StartPosition = 0;
  double EndPosition = 1;
  // Seconds per point.
  ZValueScalePowerT<ZValueTimeMS, 4> Detail;
  ZButton* LoadButton = nullptr;

private:
  void OnLoadClick(ZOnClickParams& params);
};
