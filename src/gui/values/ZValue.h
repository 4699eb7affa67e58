#pragma once
// ZStorable and ZValue: the bases of every value a control shows or edits and
// every value a plug-in parameter holds.
//
// A value holds (or points to, through a ZTypeStorage) one number or index.
// It knows its range, turns it into display text and back, maps it onto a
// control position between 0 and 1 (the "ratio") and back, steps it for
// arrow keys and the wheel, lists its discrete values for menus, and saves
// and loads itself as one attribute named by its id.
//
// Conventions of every mutating operation: it sets the storage's changed
// flag, writes the new value only when it differs from the current one, runs
// EnsureRange and reports whether the value changed (UpDown, Increase,
// SetText_ compare the value after EnsureRange with the value before;
// SetRatio, SetDefault and SetAvailableValue report whether they wrote).
// EnsureRange limits to the maximum first, then to the minimum.
//
// Values own no widget and take no lock: the owner (parameter or control)
// decides on which thread a value is touched; controls use them on the
// user-interface thread. No operation throws on bad input (texts that do
// not parse, positions outside 0..1, ranges of zero width); building texts
// may throw std::bad_alloc.
#include "core/ZCharFilter.h"
#include "core/ZString.h"

class ZXmlItem;
class ZXmlStore;
class ZContent;         // widget toolkit
class ZEditTextDialog;  // dialogs

// Links to the layers above the values (widgets, dialogs, oscillators).
// Those layers fill them in once at start-up, before values are used; a
// null hook does nothing (the content is left as it is, no panel is added,
// the shape falls back to its number text).
struct ZValueHooks {
  // Makes content a text content of text with the given alignment flags.
  static inline void (*MakeTextContent)(ZContent& content, const ZStringT<60>& text, int alignment) = nullptr;
  // Adds the tempo-sync panel of millisecond values to a text dialog.
  static inline void (*AddTempoSyncPanel)(ZEditTextDialog& dialog) = nullptr;
  // Adds the piano panel of frequency values to a text dialog; the range of
  // the value in hertz.
  static inline void (*AddPianoPanel)(ZEditTextDialog& dialog, double lowestHz, double highestHz) = nullptr;
  // The text of an oscillator shape position 0..15.
  static inline ZStringT<60> (*GetShapeText)(double shape) = nullptr;
};

// The base of everything stored as one attribute.
class ZStorable {
public:
  ZStorable() : Id("value") {}
  virtual ~ZStorable();

  // The attribute name, and the name definitions and controls refer to.
  const ZStringT<4>& GetId() const { return Id; }
  void SetId(const ZStringT<4>& id) { Id = id; }

  // Stored (locale-independent) text.
  virtual ZStringT<60> GetString() const { return ZStringT<60>(); }
  virtual void ParseString(const ZStringT<60>& text) { (void)text; }
  virtual bool SetDefault() = 0;
  virtual bool IsDefault() const { return false; }
  // Saving: nothing at the default, else the attribute named by the id
  // becomes GetString. Loading: ParseString of the attribute's text, or
  // SetDefault without the attribute.
  virtual void Store(ZXmlStore& store);

protected:
  ZStringT<4> Id;
};

class ZValue : public ZStorable {
public:
  // Alignment flags of the text contents values make (a vertically centred
  // single line).
  static constexpr int TextContentFlags = 24;

  // The display text by default.
  ZStringT<60> GetString() const override { return GetText(); }
  // SetText_, then EnsureRange.
  void ParseString(const ZStringT<60>& text) override;
  // ZStorable::Store, then EnsureRange.
  void Store(ZXmlStore& store) override;
  // Reads "id".
  virtual void LoadDefinition(ZXmlItem& item);
  virtual ZCharFilter::Interface* GetCharFilter() const { return &ZCharFilter::All; }

  // --- Texts ---------------------------------------------------------------

  virtual ZStringT<60> GetText() const { return GetText_(); }
  virtual ZStringT<60> GetText_() const = 0;
  // A text content of GetText.
  virtual void GetContent(ZContent& content) const;
  // Typed text; returns whether the value changed.
  virtual bool SetText_(const ZStringT<60>& text) = 0;
  // Lets the value add its own panel to the text dialog; nothing by default.
  virtual void CustomizeTextEditor(ZEditTextDialog& dialog) { (void)dialog; }

  // --- Range and stepping ------------------------------------------------------

  virtual void EnsureRange() = 0;
  // By direction times one increment, doubled per unit of acceleration.
  virtual bool UpDown(int direction, int acceleration) = 0;
  // By wheel or drag steps.
  virtual bool Increase(int steps) = 0;
  // From a measured duration in seconds (tempo tap); false and no change
  // for types without a time meaning.
  virtual bool SetTime(double seconds) {
    (void)seconds;
    return false;
  }

  // --- Ratio -----------------------------------------------------------------

  // Scale hooks: linear ratio to control ratio and back; the array forms
  // convert back in place.
  virtual double ConvertRatio(double linear) const { return linear; }
  virtual double ConvertRatioBack(double ratio) const { return ratio; }
  virtual void ConvertRatioBackArray(float* ratios, int count) const {
    (void)ratios;
    (void)count;
  }
  virtual void ConvertRatioBackArray(double* ratios, int count) const {
    (void)ratios;
    (void)count;
  }
  virtual double ValueToRatio(double value) const {
    (void)value;
    return 0;
  }
  virtual double GetRatio() const = 0;
  // The position a control paints.
  virtual double GetRatioVisual() const { return GetRatio(); }
  // Returns whether it wrote.
  virtual bool SetRatio(double ratio) = 0;
  // The text of the value a position stands for; nothing changes.
  virtual ZStringT<60> GetRatioText(double ratio) const = 0;
  virtual void GetRatioContent(double ratio, ZContent& content) const;
  // The position of a typed text; nothing changes.
  virtual double ParseRatioText(const ZStringT<60>& text) const = 0;
  // Where a bar or arc fill starts.
  virtual double GetOrigin() const { return 0; }

  // --- Available values (menus), index 0 the minimum --------------------------------

  // 0 for continuous types.
  virtual int GetAvailableValueCount() const = 0;
  // The text of the content of index i: GetRatioText of its position.
  virtual ZStringT<60> GetAvailableValueText(int index) const;
  // A text content of GetAvailableValueText.
  virtual void GetAvailableValueContent(int index, ZContent& content) const;
  // SetRatio of the index's position.
  virtual bool SetAvailableValue(int index);
  virtual int GetOptimalColumnCount() const { return 0; }

  // Controls cycle through the values, or offer the value menu, only when
  // this is set.
  bool IsDiscrete() const { return Discrete != 0; }
  void SetDiscrete(char discrete) { Discrete = discrete; }

protected:
  // The position of an available index: 0 for fewer than two values, else
  // index / (count - 1).
  double GetAvailablePosition(int index) const;

  char Discrete = 0;
};
