#pragma once
// ZParameterExtEnvelope: the breakpoints of one envelope (ZEnvelope) as
// host parameters, four per point (X, Y, curvature, smoothness) for up to
// 32 points. The values are not parameter objects of their own: the set
// answers the parameter operations for an index, and one proxy
// (ZParameterMulti) per value forwards to it. Index i addresses point i / 4
// and component i % 4.
//
// The parameters exist only while the envelope is assignable (or the
// process-wide automation compatibility mode is on). Edited values act on
// the envelope's point list, processing values on its fast copy of the
// first 32 points, which the audio side evaluates; the change counter tells
// the audio side that the copy changed.
//
// Threads and locks: the envelope's synchronizer (when it has one) guards
// the point list and the fast copy. The edited setter and getters and the
// change handler run on the main thread and wait for it (writers exclusive,
// readers shared; ZException "Could not acquire lock." when it cannot be
// taken). SetParameterProcessing runs where automation is applied, the
// audio thread: it only tries the lock and drops the value when the lock
// is busy; it allocates nothing. GetParameterProcessing reads the fast copy
// without the lock. Create, UpdateParameterSet and AddParametersToPlugin
// run where the registry is built (they allocate).
#include "core/ZList.h"
#include "core/ZOnItemParams.h"
#include "core/ZString.h"
#include "core/ZTypes.h"
#include "dsp/ZEnvelope.h"
#include "plugin/ZAudioPluginBase.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterExt.h"

class ZParameterExtEnvelope : public ZParameterMultiHost {
public:
  // The components of a point, by index % 4.
  enum Component : int { X, Y, Curvature, Smoothness, ComponentCount };
  // The most points that can have parameters: the size of the fast copy.
  static constexpr int MaxPointCount = ZEnvelope::FastCopySize;

  ZParameterExtEnvelope() = default;
  ~ZParameterExtEnvelope() override;

  // Binds the set to the envelope (its item-change event reaches
  // OnEnvelopeChange), joins the plug-in's registered set list with
  // registerWithPlugin, then UpdateParameterSet. Once; the owner sets the
  // version tag, the host-exposed option and the counts before.
  void Create(ZAudioPluginBase& plugin, ZEnvelope& envelope, const ZStringT<60>& sectionName,
              char registerWithPlugin);
  // Creates the proxies (MaximumPoints * 4; the first ExposedPoints * 4
  // host-visible when the set is host-exposed) when the parameters are
  // wanted and missing, deletes them when they are no longer wanted.
  // 0 when they neither existed nor exist, else 1.
  char UpdateParameterSet();
  // Sets the envelope's ParametersExposed bit, then registers every proxy
  // in index order under the section name.
  void AddParametersToPlugin(ZAudioPluginBase& plugin) override;
  // 1 when the envelope is assignable and one proxy is attached in the
  // plug-in (a binding, an LFO, a controller targets it).
  char IsAttached(ZAudioPluginBase& plugin);
  // Handler of the envelope's item-change event (a point index, negative
  // for all points): passes the changed points' values on like editor
  // edits of their proxies, then refreshes the fast copy (unless the
  // envelope's NoRefreshOnParameterEdit is set).
  void OnEnvelopeChange(ZOnItemParams<int>& params);
  // Applies a ratio to one component of point (number pointIndex), keeping
  // fixed and locked points and the x order of the point list.
  void SetParameter(ZEnvelopeItem& point, int pointIndex, int index, double ratio);

  // --- Indexed operations ----------------------------------------------------------
  void SetParameterProcessing(int index, double ratio) override;
  bool SetParameterEdited(int index, double ratio) override;
  double GetParameterProcessing(int index) override;
  double GetParameterEdited(int index) override;
  void InitializeByEdited(int index) override;
  // "Point {0} X", "Point {0} Y", "Point {0} curvature", "Point {0}
  // smoothness" with the point's number from 1.
  ZStringT<60> GetParameterName(int index) override;
  // Percent texts; curvature shows -1 .. 1 as -100 % .. 100 %.
  ZStringT<60> GetParameterValueText(int index) override;
  ZStringT<60> GetParameterValueTextFrom01(int index, double ratio) override;
  double ParseParameterValueText(int index, const ZStringT<60>& text) override;

  bool HasProxies() const { return Proxies.GetCount() > 0; }

  ZAudioPluginBase* Plugin = nullptr;
  ZEnvelope* Envelope = nullptr;
  // Empty while the parameters do not exist; proxy i serves index i.
  ZList<ZParameterMulti, 0> Proxies;
  ZStringT<60> SectionName;
  // Points with parameters; at most MaxPointCount (larger values count as
  // that).
  int32 MaximumPoints = MaxPointCount;
  // Points whose proxies may be host-visible.
  int32 ExposedPoints = 5;

protected:
  // The point and component of an index; false for a negative index and
  // for points beyond the ones that can have parameters.
  bool Locate(int index, int& point, int& component) const;
  // MaximumPoints limited to 0 .. MaxPointCount.
  int GetMaximumPoints() const;
  // A component of a point as a ratio.
  double ReadRatio(const ZEnvelopeItem& point, int component) const;
  // Copies the first points into the fast copy and counts the change.
  void RefreshFastCopy();
};
