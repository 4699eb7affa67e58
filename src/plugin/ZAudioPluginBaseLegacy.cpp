// Translation of old parameter identifiers to current host indices.
#include "plugin/ZAudioPluginBaseLegacy.h"

#include "core/ZMessageBox.h"
#include "core/ZStringFormatter.h"
#include "core/ZStringSearch.h"
#include "plugin/ZAudioPluginBase.h"

namespace {

using Text = ZStringT<60>;

// Exact units, the whole prefix at the start.
bool StartsWith(const Text& text, const Text& prefix) {
  // Compares code units exactly, with no case folding.
  const int n = prefix.GetLength();
  if (text.GetLength() < n) return false;
  for (int i = 0; i < n; ++i)
    if (text[i] != prefix[i]) return false;
  return true;
}

// Code units 1..32 count as blank; 0 does not.
bool IsBlankOrControl(ZChar c) { return c != 0 && c <= u' '; }
bool IsCapital(ZChar c) { return c >= u'A' && c <= u'Z'; }
bool IsDigit(ZChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// --- Rewrites -----------------------------------------------------------------

void ZLegacyParameterID::ReplaceEqualizerBand(ZStringT<60>& id) { id.ReplaceAllT("Equalizer band", "EQ", 0); }

// Example: "Voice - Velocity max" has length 20 and n = 15. The last 12 units ("Velocity max") are
// replaced, giving "Voice - Enable".
void ZLegacyParameterID::ReplaceVelocityMax(ZStringT<60>& id) {
  static const Text ending(" - Velocity max");
  const int n = ending.GetLength(), length = id.GetLength();
  if (length < n || Text::CompareStrings(id, length - n, ending, 0, n) != 0) return;
  // Only "Velocity max" goes; the separator stays.
  id.Replace(length - (n - 3), n - 3, "Enable");
}

// Trace of "Band 1 Gain (Left)": open 12, close 17, inner "Left". The cut starts at 11 for the
// blank, leaving "Band 1 Gain". The backward scan finds 'G' at 7 after a blank, and "Left " is
// inserted there.
void ZLegacyParameterID::MoveBracketedText(ZStringT<60>& id) {
  // Each pass removes one ")" and inserts none (the inner text ends before
  // the first ")"), so the loop ends.
  for (;;) {
    const int open = id.SearchCST(Text("("), 0);
    if (open < 0) return;
    const int close = id.SearchCST(Text(")"), open + 1);
    if (close < 0) return;
    Text inner = id.GetSubString(open + 1, close - open - 1);
    // The blank before the bracket goes with it; a bracket at the start of
    // the text or right after a word has none, and the word keeps its last
    // letter.
    const int cut = open > 0 && IsBlankOrControl(id[open - 1]) ? open - 1 : open;
    id.Delete(cut, close + 1 - cut);
    int at = 0;
    // p < length is needed because after the deletion the cut can equal the text's length.
    for (int p = cut; p >= 1; --p) {
      if (p < id.GetLength() && IsBlankOrControl(id[p - 1]) && IsCapital(id[p])) {
        at = p;
        break;
      }
    }
    inner << Text(" ");
    id.Replace(at, 0, inner);
  }
}

void ZLegacyParameterID::ReplaceControllerPrefixes(ZStringT<60>& id) {
  static const Text controllers("MIDI controllers - Controller ");
  static const Text noteControllers("MIDI note controllers - Note controller ");
  if (StartsWith(id, controllers))
    id.Replace(0, controllers.GetLength(), "MIDI controllers - ");
  else if (StartsWith(id, noteControllers))
    id.Replace(0, noteControllers.GetLength(), "MIDI note controllers - ");
}

// Each rewrite sees the result of the one before, in this order.
void ZLegacyParameterID::RewriteOldForms(ZStringT<60>& id) {
  ReplaceEqualizerBand(id);
  ReplaceVelocityMax(id);
  MoveBracketedText(id);
  ReplaceControllerPrefixes(id);
}

// Example: "MultiParameter 12 - Value" becomes "Param 12 - Value". That is 10 characters past
// "Param ", at least 4, so it becomes "MultiParameters - Param 12 - Value".
void ZLegacyParameterID::RewriteMultiParameter(ZStringT<60>& id) {
  static const Text old("MultiParameter ");
  const int at = id.SearchT(old, 0);
  if (at < 0) return;
  id.Replace(at, old.GetLength(), "Param ");
  if (at == 0 && id.GetLength() - Text("Param ").GetLength() >= 4) id.Replace(0, 0, "MultiParameters - ");
}

// Example: "LFO 2 - Value" leaves rest "2 - Value" with number 2 and end 1. Deleting 4 units
// leaves "Value", which maps to "Parameter 1 Value". The result is "Modulators - Mod 2 - Parameter
// 1 Value".
void ZLegacyParameterID::RewriteLFO(ZStringT<60>& id) {
  int prefix;
  if (StartsWith(id, "LFO "))
    prefix = 4;
  else if (StartsWith(id, "Modulators - LFO "))
    prefix = 17;
  else
    return;
  Text rest = id.GetSubString(prefix, id.GetLength() - prefix);
  int end = 0;
  const int number = rest.GetInt32(10, &end);
  // The number and the " - " after it (4 characters for LFO 1..9, 5 for
  // 10..99); Delete stops at the end of the text.
  rest.Delete(0, end + 3);
  MapValueName(rest);
  id = ZStringFormatter("Modulators - Mod {0} - {1}").arg(number).arg(rest).GetString();
}

void ZLegacyParameterID::RewriteMultiParameterValue(ZStringT<60>& id) {
  static const Text marker("MultiParameters - Param ");
  const int at = id.SearchCST(marker, 0);
  if (at < 0) return;
  // Digits after the marker are skipped to find the end of the parameter number.
  int p = at + marker.GetLength();
  while (p < id.GetLength() && IsDigit(id[p])) ++p;
  // Past the " - " after the number; nothing is left when the text ends
  // sooner.
  const int start = p + 3;
  // When start equals the length, the rest is empty and matches no value name, so the text stays.
  if (start > id.GetLength()) return;
  Text rest = id.GetSubString(start, id.GetLength() - start);
  if (MapValueName(rest)) id.Replace(start, id.GetLength() - start, rest);
}

bool ZLegacyParameterID::MapValueName(ZStringT<60>& text) {
  for (const Text& name : {Text("Value"), Text("MaxValue"), Text("Range")}) {
    // The whole text must match exactly, case included. "Values" or "value" are left alone.
    if (text.GetLength() != name.GetLength() || !StartsWith(text, name)) continue;
    text.Replace(0, 0, "Parameter 1 ");
    return true;
  }
  return false;
}

// --- Similarity -------------------------------------------------------------------

void ZLegacyParameterID::ExtractWords(const ZStringT<60>& id, ZStringList& words) {
  // The copy lets brackets be blanked without touching the caller's identifier.
  Text text = id;
  text.ReplaceAll(u'(', u' ');
  text.ReplaceAll(u')', u' ');
  text.ExtractWords(words, 1);
}

int ZLegacyParameterID::GetSimilarity(const ZStringList& words, const ZStringList& other) {
  // The list measure rates an empty list as contained in every other one.
  if (words.IsEmpty() || other.IsEmpty()) return 0;
  return words.GetSimilarity_Words(other);
}

int ZLegacyParameterID::FindMostSimilar(const ZStringList& words, const WordLists& records) {
  int best = 0, bestScore = 0;
  for (int i = 0; i < records.GetCount(); ++i) {
    const int score = GetSimilarity(words, records[i]);
    // The strict > keeps the earliest record on a tie. Record 0 is returned both when it wins and
    // when nothing scores.
    if (score > bestScore) {
      best = i;
      bestScore = score;
    }
  }
  return best;
}

void ZLegacyParameterID::AppendLogLine(ZStringT<60>& log, const ZStringT<60>& original, const ZStringT<60>& found,
                                       bool similarity) {
  // The log is appended to, never cleared here.
  log << original << Text("   >>>> ") << found;
  if (similarity) log << Text("   (similarity!)");
  log << Text("\n");
}

// --- Misses -------------------------------------------------------------------------

ZParameterMissReport::ZParameterMissReport() { mShow.Add(this, &ZParameterMissReport::OnShow); }

ZParameterMissReport::~ZParameterMissReport() = default;

// Duplicates are checked against listed lines only. Once MaxListed lines are held, each repeat of
// an unlisted miss is counted again.
void ZParameterMissReport::Add(const ZStringT<60>& module, const ZStringT<60>& id) {
  const Text line =
      ZStringFormatter("Parameter doesn't exist! Module '{0}', parameter '{1}'").arg(module).arg(id).GetString();
  {
    ZLockerT<1> locker(mLock, true, 1);
    bool known = false;
    for (const Text& listed : mLines) known = known || listed.CompareCS(line) == 0;
    // A repeat returns before queueing, so it adds no further show request.
    if (known) return;
    if (mLines.GetCount() < MaxListed)
      mLines.Add(line);
    else
      ++mUnlisted;
  }
  // Queued after the lock is released, so OnShow's TakeMessage cannot wait on the same lock here.
  mShow.ExecuteOnceNoCheck(ZEventProcessor::Global, ZOnNotifyParams());
}

ZStringT<60> ZParameterMissReport::TakeMessage() {
  ZStringList lines;
  int32 unlisted;
  {
    // Copied and cleared under the lock; the text is built outside it.
    ZLockerT<1> locker(mLock, true, 1);
    lines = mLines;
    unlisted = mUnlisted;
    mLines.Clear(0, 1);
    mUnlisted = 0;
  }
  Text message = lines.GetString(Text("\n"));
  // Example: 23 distinct misses give 20 lines and "... and 3 more."
  if (unlisted > 0) message << Text("\n") << ZStringFormatter("... and {0} more.").arg(unlisted).GetString();
  return message;
}

int ZParameterMissReport::GetCount() const {
  ZLockerT<1> locker(mLock, true, 1);
  return mLines.GetCount() + mUnlisted;
}

// Runs on the global event processor's thread. An empty message, with nothing recorded since the
// last take, shows no box.
void ZParameterMissReport::OnShow(ZOnNotifyParams&) {
  const Text message = TakeMessage();
  if (!message.IsEmpty()) ZShowMessageBox(message);
}

// --- Translation ---------------------------------------------------------------------

int ZAudioPluginBase::GetParameterByID(ZStringT<60> id, ZStringT<60>* resolved) {
  // An empty identifier would be found inside every identifier below.
  if (id.IsEmpty()) return -1;
  // A direct hit or the compatible form returns without a log line. Only the later translations
  // are logged.
  int index = GetParameterByIDIfExists(id);
  if (index >= 0) return index;
  ZStringT<60> compatible(id);
  if (GetBCParameterID(compatible)) {
    index = GetParameterByIDIfExists(compatible);
    if (index >= 0) return index;
  }

  // The identifier is rewritten in place below, so the text as asked is kept for the log.
  const Text original(id);
  auto translated = [&](int found, bool similarity) {
    const Text current = GetParameterID(found);
    if (resolved && found >= 0) *resolved = current;
    ZLegacyParameterID::AppendLogLine(GetShared().ParameterReplacementLog, original, current, similarity);
    return found;
  };

  // Each stage narrows in: exact look-up after the old-form rewrites, then hash look-ups after
  // further rewrites, then the band forms, then substring containment, and last the word
  // similarity.
  ZLegacyParameterID::RewriteOldForms(id);
  index = GetParameterByIDIfExists(id);
  if (index >= 0) return translated(index, false);

  ZLegacyParameterID::RewriteMultiParameter(id);
  ZLegacyParameterID::RewriteLFO(id);
  if (const int* found = SearchParameterIDHashMap(id)) return translated(*found, false);

  ZLegacyParameterID::RewriteMultiParameterValue(id);
  if (const int* found = SearchParameterIDHashMap(id)) return translated(*found, false);

  // Single-band modules became band 1 of a multiband module, and back.
  static const Text band("Band 1 - ");
  Text inBand(band);
  inBand << id;
  if (const int* found = SearchParameterIDHashMap(inBand)) return translated(*found, false);
  if (StartsWith(id, band)) {
    const Text outside = id.GetSubString(band.GetLength(), id.GetLength() - band.GetLength());
    if (const int* found = SearchParameterIDHashMap(outside)) return translated(*found, false);
  }

  ZStringSearch search;
  // The first parameter whose identifier contains the rewritten text wins, in index order.
  search.Initialize(id, 0);
  const int count = GetAutomatonCount();
  for (int i = 0; i < count; ++i)
    if (search.Search(GetParameterID(i), 0) >= 0) return translated(i, false);

  ZStringList words;
  ZLegacyParameterID::ExtractWords(id, words);
  // The word lists are cached per parameter and rebuilt only when the parameter count differs from
  // the cached one.
  if (mParameterWordLists.GetCount() != count) {
    mParameterWordLists.Clear(0, 1);
    for (int i = 0; i < count; ++i)
      ZLegacyParameterID::ExtractWords(GetParameterID(i), mParameterWordLists.Add(ZStringList()));
  }
  // The last resort returns an index even when no words matched, and its log line is flagged as a
  // similarity guess.
  return translated(ZLegacyParameterID::FindMostSimilar(words, mParameterWordLists), true);
}
