/*
 * Maps flat parameter indices onto envelope breakpoints: Locate splits an index into a point and a
 * component, ReadRatio turns a stored point value into a ratio from 0 to 1, and SetParameter turns
 * a ratio back into a point value. The edited setter and getters work on the point list under a
 * waiting lock. The processing setter works on the fast copy under a try-lock, and the processing
 * getter reads the fast copy. After an edit, RefreshFastCopy copies the list into the fast copy
 * and bumps the change counter. OnEnvelopeChange runs the other way, from an envelope change out
 * to the proxies. Every indexed operation gives its empty result while Proxies is empty, so
 * UpdateParameterSet (run by Create) must have built them first.
 */
#include "plugin/ZParameterExtEnvelope.h"

#include "core/ZLocale.h"
#include "core/ZLock.h"
#include "core/ZStringFormatter.h"

namespace {

// Neighbouring points keep at least this distance in x.
constexpr double MinimumGap = 1e-10;

// Indexed by component; GetParameterName fills {0} with the point number counted from 1.
constexpr const char* NamePatterns[ZParameterExtEnvelope::ComponentCount] = {
    "Point {0} X", "Point {0} Y", "Point {0} curvature", "Point {0} smoothness"};

// (value - min) / (max - min) within 0 .. 1; 0 for a range without width.
double ToRatio(double value, double min, double max) {
  const double width = max - min;
  // Example: value 3 in 2 .. 6 gives 0.25, and value 8 clamps to 1. With min equal to max this
  // returns 0 instead of dividing by zero. A reversed range still maps proportionally: value 5
  // with min 6 and max 2 gives -1 / -4 = 0.25.
  if (!(width != 0)) return 0;
  const double r = (value - min) / width;
  return r < 0 ? 0 : (r > 1 ? 1 : r);
}

}  // namespace

ZParameterExtEnvelope::~ZParameterExtEnvelope() = default;

void ZParameterExtEnvelope::Create(ZAudioPluginBase& plugin, ZEnvelope& envelope, const ZStringT<60>& sectionName,
                                   char registerWithPlugin) {
  Plugin = &plugin;
  Envelope = &envelope;
  SectionName = sectionName;
  // The handler also runs while no proxies exist; it then only refreshes the fast copy.
  envelope.OnItemChanged.Add(this, &ZParameterExtEnvelope::OnEnvelopeChange);
  if (registerWithPlugin) plugin.GetRegisteredParameterSets().Add(this);
  // Builds or skips the proxies according to the envelope's Assignable flag at binding time.
  UpdateParameterSet();
}

char ZParameterExtEnvelope::UpdateParameterSet() {
  const bool wanted = (Envelope && Envelope->Assignable) || ZAudioPluginBase::AutomationCompatibilityMode > 0;
  if (!wanted) {
    if (!HasProxies()) return 0;
    // Returning 1 tells the caller that the set changed by being emptied.
    Proxies.Clear(0, 1);
    return 1;
  }
  // Existing proxies are kept as they are, so a later change of MaximumPoints, ExposedPoints or
  // HostExposed changes nothing until they are deleted and rebuilt.
  if (!HasProxies()) {
    // Example: MaximumPoints 32 gives 128 proxies, and ExposedPoints 5 makes indices 0 .. 19 the
    // host-visible ones.
    const int count = GetMaximumPoints() * ComponentCount;
    const int visible = ExposedPoints * ComponentCount;
    Proxies.SetCount(count, 0);
    for (int i = 0; i < count; ++i) {
      ZParameterMulti& proxy = *Proxies[i];
      // Host and Index let the proxy call back into this set with its own index.
      proxy.Host = this;
      proxy.Index = i;
      proxy.SetSetting(ZParameter::HostVisible, i < visible && HostExposed);
      proxy.SetVersion(Version);
    }
  }
  return 1;
}

void ZParameterExtEnvelope::AddParametersToPlugin(ZAudioPluginBase& plugin) {
  if (Envelope) Envelope->Settings |= ZEnvelope::ParametersExposed;
  for (int i = 0; i < Proxies.GetCount(); ++i) plugin.AddParameter(*Proxies[i], SectionName);
}

char ZParameterExtEnvelope::IsAttached(ZAudioPluginBase& plugin) {
  // Outside the assignable state this answers 0, even in compatibility mode when proxies exist.
  if (!Envelope || !Envelope->Assignable) return 0;
  for (int i = 0; i < Proxies.GetCount(); ++i)
    if (plugin.IsParameterAttached(*Proxies[i])) return 1;
  return 0;
}

void ZParameterExtEnvelope::OnEnvelopeChange(ZOnItemParams<int>& params) {
  if (!Envelope) return;
  // Without proxies there is nothing to notify, but the fast copy is still kept in step with the
  // list.
  if (!HasProxies()) {
    ZLockerT<1> lock(Envelope->Synchronizer, true, 1);
    RefreshFastCopy();
    return;
  }
  // Example: a negative item with 40 points and MaximumPoints 32 notifies indices 0 .. 127; item 3
  // notifies 12 .. 15. An item at or beyond the proxied points leaves first and end at 0, so only
  // the refresh runs.
  const int k = params.Item;
  int first = 0;
  int end = 0;
  if (k < 0) {
    const int points = Envelope->GetCount() < GetMaximumPoints() ? Envelope->GetCount() : GetMaximumPoints();
    end = points * ComponentCount;
  } else if (k < Proxies.GetCount() / ComponentCount) {
    first = k * ComponentCount;
    end = first + ComponentCount;
  }
  // As an editor's change of each proxy: through automation when the host
  // automates it, else straight to the processing side; then the host and
  // the user interface learn of it.
  for (int i = first; i < end && i < Proxies.GetCount(); ++i) Proxies[i]->NotifyChanged(true, false, true);
  if (Envelope->Settings & ZEnvelope::NoRefreshOnParameterEdit) return;
  // Taken only after the notifications, and exclusive for the copy into the fast copy.
  ZLockerT<1> lock(Envelope->Synchronizer, true, 1);
  RefreshFastCopy();
}

void ZParameterExtEnvelope::SetParameter(ZEnvelopeItem& point, int pointIndex, int index, double ratio) {
  const ZEnvelope& envelope = *Envelope;
  // Locked blocks every component; FixedX and FixedY each block only their own coordinate.
  const bool locked = (point.flags & ZEnvelopeItem::Locked) != 0;
  switch (index % ComponentCount) {
    case X: {
      if (locked || (point.flags & ZEnvelopeItem::FixedX)) return;
      // Example: MinX 0, MaxX 10 and ratio 0.3 give x 3; with the previous point at 4, x becomes 4
      // + 1e-10.
      double x = envelope.MinX + (envelope.MaxX - envelope.MinX) * ratio;
      // The neighbours come from the point list, also for the fast copy.
      if (pointIndex > 0) {
        const double low = envelope.GetItem(pointIndex - 1).x + MinimumGap;
        if (x < low) x = low;
      }
      // The last point has no upper neighbour and the first no lower one, so only inner points are
      // clamped on both sides.
      if (pointIndex < envelope.GetCount() - 1) {
        const double high = envelope.GetItem(pointIndex + 1).x - MinimumGap;
        if (x > high) x = high;
      }
      point.x = x;
      break;
    }
    case Y:
      if (locked || (point.flags & ZEnvelopeItem::FixedY)) return;
      point.y = envelope.MinY + (envelope.MaxY - envelope.MinY) * ratio;
      break;
    case Curvature:
      // Ratio 0 .. 1 becomes curvature -1 .. 1; for example, 0.75 gives 0.5.
      if (!locked) point.c = 2 * ratio - 1;
      break;
    // Smoothness: both smoothing values take the ratio, while ReadRatio reports only SmoothX1.
    default:
      if (locked) return;
      point.SmoothX1 = ratio;
      point.SmoothX2 = ratio;
      break;
  }
}

void ZParameterExtEnvelope::SetParameterProcessing(int index, double ratio) {
  int p, component;
  // Locate bounds p by the parameter points, and the count check below bounds it by the existing
  // points.
  if (!HasProxies() || !Envelope || !Locate(index, p, component)) return;
  // Automation on the audio thread: a busy lock drops the value rather
  // than waiting.
  ZTryLocker lock(Envelope->Synchronizer, 1);
  if (!lock.IsHeld() || p >= Envelope->GetCount()) return;
  SetParameter(Envelope->FastCopy[p], p, index, ratio);
  // The counter tells the audio side that the fast copy changed.
  Envelope->BumpChangeCounter();
}

bool ZParameterExtEnvelope::SetParameterEdited(int index, double ratio) {
  int p, component;
  if (!HasProxies() || !Envelope || !Locate(index, p, component)) return false;
  ZLockerT<1> lock(Envelope->Synchronizer, true, 1);
  // A proxy for a point that the envelope does not currently have changes nothing and reports
  // false.
  if (p >= Envelope->GetCount()) return false;
  SetParameter(Envelope->GetItem(p), p, index, ratio);
  // The edit went to the point list, so the refresh carries it into the fast copy.
  if (!(Envelope->Settings & ZEnvelope::NoRefreshOnParameterEdit)) RefreshFastCopy();
  Envelope->OnChanged.ExecuteOnceNoCheck(ZEventProcessor::Global, ZOnNotifyParams());
  return true;
}

double ZParameterExtEnvelope::GetParameterProcessing(int index) {
  int p, component;
  if (!HasProxies() || !Envelope || !Locate(index, p, component)) return 0;
  // Reads the fast copy, so the result reflects the last processing write or refresh rather than
  // the point list.
  return ReadRatio(Envelope->FastCopy[p], component);
}

double ZParameterExtEnvelope::GetParameterEdited(int index) {
  int p, component;
  if (!HasProxies() || !Envelope || !Locate(index, p, component)) return 0;
  // Shared lock for reading; a missing point reads as 0.
  ZLockerT<0> lock(Envelope->Synchronizer, true, 0);
  return p < Envelope->GetCount() ? ReadRatio(Envelope->GetItem(p), component) : 0.0;
}

void ZParameterExtEnvelope::InitializeByEdited(int index) {
  (void)index;
  // One refresh serves every index. This calls the envelope's own refresh, not the member
  // RefreshFastCopy, so the change counter is not bumped here.
  if (Envelope) Envelope->RefreshFastCopy();
}

ZStringT<60> ZParameterExtEnvelope::GetParameterName(int index) {
  int p, component;
  // Names depend only on the index, so no envelope is needed. Example: index 9 is point 2,
  // component 1, which gives "Point 3 Y".
  if (!HasProxies() || !Locate(index, p, component)) return ZStringT<60>();
  return ZStringFormatter(NamePatterns[component]).arg((long long)(p + 1)).GetString();
}

ZStringT<60> ZParameterExtEnvelope::GetParameterValueText(int index) {
  int p, component;
  if (!HasProxies() || !Envelope || !Locate(index, p, component)) return ZStringT<60>();
  ZLockerT<0> lock(Envelope->Synchronizer, true, 0);
  // A missing point gives an empty text.
  if (p >= Envelope->GetCount()) return ZStringT<60>();
  const ZEnvelopeItem& point = Envelope->GetItem(p);
  // The curvature shows itself, the other components their ratio.
  return Locale.PercentsToString(component == Curvature ? point.c : ReadRatio(point, component));
}

ZStringT<60> ZParameterExtEnvelope::GetParameterValueTextFrom01(int index, double ratio) {
  int p, component;
  if (!HasProxies() || !Locate(index, p, component)) return ZStringT<60>();
  // Example: a curvature ratio of 0.25 is shown as the curvature -0.5; the other components show
  // the ratio as is.
  return Locale.PercentsToString(component == Curvature ? 2 * ratio - 1 : ratio);
}

double ZParameterExtEnvelope::ParseParameterValueText(int index, const ZStringT<60>& text) {
  int p, component;
  if (!HasProxies() || !Locate(index, p, component)) return 0;
  const double number = text.GetDouble();
  // Inverse of the texts: "50" for X gives 0.5. For curvature, "-50" gives 0.25, which the line
  // above shows again as -0.5.
  return component == Curvature ? number * 0.005 + 0.5 : number * 0.01;
}

bool ZParameterExtEnvelope::Locate(int index, int& point, int& component) const {
  // Integer division truncates toward zero, so without this check -1 would land on point 0.
  if (index < 0) return false;
  point = index / ComponentCount;
  component = index % ComponentCount;
  // Example: with MaximumPoints 2, index 8 is point 2 and is rejected; any component passes, since
  // % 4 is always 0 .. 3.
  return point < GetMaximumPoints();
}

int ZParameterExtEnvelope::GetMaximumPoints() const {
  // Example: -3 counts as 0 and a value above MaxPointCount counts as MaxPointCount.
  return MaximumPoints < 0 ? 0 : (MaximumPoints > MaxPointCount ? MaxPointCount : MaximumPoints);
}

double ZParameterExtEnvelope::ReadRatio(const ZEnvelopeItem& point, int component) const {
  switch (component) {
    case X:
      return ToRatio(point.x, Envelope->MinX, Envelope->MaxX);
    case Y:
      return ToRatio(point.y, Envelope->MinY, Envelope->MaxY);
    case Curvature:
      // Inverse of the curvature mapping in SetParameter: -1 gives 0 and 1 gives 1.
      return point.c / 2 + 0.5;
    default:
      return point.SmoothX1;
  }
}

void ZParameterExtEnvelope::RefreshFastCopy() {
  // Callers hold the synchronizer exclusively before calling this.
  Envelope->RefreshFastCopy();
  Envelope->BumpChangeCounter();
}
