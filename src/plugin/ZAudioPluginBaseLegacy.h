#pragma once
// Old parameter identifiers: the rewrites that bring identifiers of older
// stored states, controller assignments and bindings to the current form,
// the word similarity that is the last resort of the translation, the
// replacement log line, and the report of identifiers that look-ups could
// not find. ZAudioPluginBase::GetParameterByID drives them.
//
// The rewrites work on the caller's text in place, never cut outside it and
// throw nothing but std::bad_alloc. They keep no state.
#include "core/ZEvent.h"
#include "core/ZList.h"
#include "core/ZLock.h"
#include "core/ZString.h"
#include "core/ZStringList.h"

struct ZLegacyParameterID {
  // One identifier's words, one list per registry record.
  using WordLists = ZStaticListC<ZStringList, 0>;

  // Every "Equalizer band" (any case) becomes "EQ".
  static void ReplaceEqualizerBand(ZStringT<60>& id);
  // A final " - Velocity max" (case and diacritics ignored) ends in
  // " - Enable" instead.
  static void ReplaceVelocityMax(ZStringT<60>& id);
  // While a "(" has a ")" after it: the bracketed text, with a blank, moves
  // to the start of the last word before the bracket that begins with A..Z
  // (the start of the text when there is none); the bracket and the blank
  // before it go. "Band 1 Gain (Left)" gives "Band 1 Left Gain".
  static void MoveBracketedText(ZStringT<60>& id);
  // "MIDI controllers - Controller " and "MIDI note controllers - Note
  // controller " at the start lose the second word pair.
  static void ReplaceControllerPrefixes(ZStringT<60>& id);
  // The rewrites before the second direct look-up, in order: the four above.
  static void RewriteOldForms(ZStringT<60>& id);

  // The first "MultiParameter " (any case) becomes "Param "; when it began
  // the text and at least 4 characters follow it, "MultiParameters - " goes
  // in front.
  static void RewriteMultiParameter(ZStringT<60>& id);
  // "LFO n - rest" and "Modulators - LFO n - rest" become
  // "Modulators - Mod n - rest", with the value names mapped.
  static void RewriteLFO(ZStringT<60>& id);
  // After "MultiParameters - Param n - ", the value names are mapped.
  static void RewriteMultiParameterValue(ZStringT<60>& id);
  // "Value", "MaxValue" and "Range" get "Parameter 1 " in front; true when
  // text was one of them.
  static bool MapValueName(ZStringT<60>& text);

  // The words of an identifier for the similarity search: round brackets
  // count as blanks, numbers join the word before them ("Band 2").
  static void ExtractWords(const ZStringT<60>& id, ZStringList& words);
  // The similarity of two word lists; 0 when either is empty.
  static int GetSimilarity(const ZStringList& words, const ZStringList& other);
  // The index of the most similar list (the earliest on a tie), or 0 when
  // none scores above 0 or there is none.
  static int FindMostSimilar(const ZStringList& words, const WordLists& records);

  // Appends one replacement log line: "old   >>>> new", with
  // "   (similarity!)" for a guess, and a line feed.
  static void AppendLogLine(ZStringT<60>& log, const ZStringT<60>& original, const ZStringT<60>& found,
                            bool similarity);
};

// The identifiers that look-ups of one load could not find. They are
// gathered while the load runs and shown to the user afterwards in one
// message box, queued on ZEventProcessor::Global for the next user-interface
// tick, instead of one modal box per identifier from the loading thread.
//
// Add may be called from any thread but the audio thread (it allocates and
// waits for a short lock); the box is shown on the thread that runs the
// global event processor. Destroying the report drops a message not yet
// shown.
class ZParameterMissReport : public ZEventTarget {
public:
  // Identifiers listed in one message; further ones are only counted.
  static constexpr int MaxListed = 20;

  ZParameterMissReport();
  ZParameterMissReport(const ZParameterMissReport&) = delete;
  ZParameterMissReport& operator=(const ZParameterMissReport&) = delete;
  ~ZParameterMissReport() override;

  // Records a miss of the identifier in the module (the plug-in path of
  // GetIDUpToRootPlugin) and queues the message once. A miss already
  // recorded since the last message is not listed twice.
  void Add(const ZStringT<60>& module, const ZStringT<60>& id);
  // The message for the misses recorded so far, and forgets them; empty
  // when there were none.
  ZStringT<60> TakeMessage();
  int GetCount() const;

private:
  void OnShow(ZOnNotifyParams& params);

  mutable ZLock mLock;
  ZStringList mLines;
  int32 mUnlisted = 0;
  ZEvent<ZOnNotifyParams, ZHandlerNoAdditionals> mShow;
};
