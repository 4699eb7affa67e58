/*
 * Saves and loads a parameter binding, turns its expression text into an evaluable tree, and
 * supplies the shape and range steps that Map chains together. Loading attaches the plug-in,
 * resolves the target by identifier, reads the settings and finally parses the expression. Parse
 * ties the tree's variables to fields of the expression object; on evaluation those fields are
 * filled first, then Evaluate walks the tree. Swapping the tree and walking its references both
 * happen under ExpressionLock, because processing may be evaluating it.
 */
#include "plugin/ZParameterAccess.h"

#include <cmath>

#include "plugin/ZMultiParameter.h"

void ZAudioPlugin::ZParameterAccess::StoreFlag(ZXmlStore& store, const char* key, bool& field, bool defaultValue) {
  ZXmlItem& item = store.GetItem();
  const ZStringAndHashT<24> name(key);
  if (store.IsSaving()) {
    if (field != defaultValue) item.SetAttribute(name, ZVariant(char(field ? 1 : 0)));
  } else {
    // GetAttribute() takes no name here: it reads the attribute that HasAttribute has just found,
    // so no other lookup may come between the two.
    field = item.HasAttribute(name) ? item.GetAttribute().GetInt8() != 0 : defaultValue;
  }
}

// --- Expressions ---------------------------------------------------------------------------------

void ZAudioPlugin::ZParameterAccess::ZParameterExpression::ResetToDefault() {
  // Text stays as it is, so a text that failed to parse still compares equal in
  // ParseParameterExpression and is not parsed again on each call.
  Root.reset();
  Identity = true;
  Variables.Clear();
  References.clear();
  References.shrink_to_fit();
}

void ZAudioPlugin::ZParameterAccess::ZParameterExpression::Parse(const ZStringT<60>& text) {
  Text = text;
  ZStringT<60> copy(text);
  copy.CutOffFromBeginningT(ZStringT<60>::CutOffClassificators::Whitespace());
  copy.CutOffFromEndT(ZStringT<60>::CutOffClassificators::Whitespace());
  copy.LowerCase();
  // Every parse starts from empty variables, so no slot of an earlier text
  // survives into this one.
  Root.reset();
  Variables.Clear();
  References.clear();
  X = 0;
  if (copy.CompareCS(ZStringT<60>("x")) == 0) {
    Identity = true;
    return;
  }
  const int length = copy.GetLength();
  for (int k = 0; k < length;) {
    // Collects references from left to right. In "mp12+p3" the p at 1 follows an m and takes two
    // digits: start 0, length 4, index 11, kind 1. Scanning resumes at 4 and finds "p3": start 5,
    // length 2, index 2, kind 0.
    if (copy[k] != u'p') {
      ++k;
      continue;
    }
    // An optional "-" and decimal digits, at most 4 characters after the p.
    int c = 0;
    long long n = 0;
    bool negative = false;
    if (k + 1 < length && copy[k + 1] == u'-') {
      negative = true;
      c = 1;
    }
    int digits = 0;
    while (c < 4 && k + 1 + c < length && copy[k + 1 + c] >= u'0' && copy[k + 1 + c] <= u'9') {
      n = n * 10 + (copy[k + 1 + c] - u'0');
      ++c;
      ++digits;
    }
    // A minus without digits belongs to the expression, not the reference: "p-x" yields the bare
    // "p" with index -1, and the scan goes on at the minus.
    if (negative && digits == 0) c = 0;
    if (negative) n = -n;
    const int kind = k >= 1 && copy[k - 1] == u'm' ? 1 : 0;
    const int index = c != 0 ? int(n - 1) : -1;
    bool known = false;
    // A repeated reference shares one variable, so "p1*p1" adds a single entry.
    for (const Reference& r : References) known = known || (r.Index == index && r.Kind == kind);
    if (!known) {
      Reference r;
      r.Start = kind ? k - 1 : k;
      r.Length = c + 1 + kind;
      r.Index = index;
      r.Kind = kind;
      References.push_back(r);
    }
    k += 1 + c;
  }
  Variables.SetVariableCount(1 + int(References.size()));
  Variables.Names.Add(ZStringT<60>("x"));
  Variables.Values[0].Source = &X;
  for (size_t i = 0; i < References.size(); ++i) {
    Variables.Names.Add(copy.GetSubString(References[i].Start, References[i].Length));
    // The tree reads values through these addresses. They are taken in a second pass because a
    // push_back could move the elements; References must not grow or shrink while Root is in use.
    Variables.Values[int(i) + 1].Source = &References[i].Value;
  }
  try {
    Root.reset(ZExpressionT<double>::Parse(copy, Variables));
    // Reached only when parsing did not throw, so Evaluate never takes a half-built expression for
    // a usable one.
    Identity = false;
  } catch (const ZException&) {
    ResetToDefault();
  }
}

double ZAudioPlugin::ZParameterAccess::ZParameterExpression::Evaluate(double x) {
  if (Identity || !Root) return x;
  X = x;
  const double result = Root->Get(Variables);
  // Only NaN differs from itself. An infinite result passes through here and is limited by the
  // clamp in Map.
  return result == result ? result : 0.0;
}

void ZAudioPlugin::ZParameterAccess::ParseParameterExpression(bool locked) {
  // Parsed outside the lock; only the swap happens under it.
  std::unique_ptr<ZParameterExpression> parsed;
  {
    ZLockerT<1> lock(locked ? nullptr : &ExpressionLock, true, 1);
    // Compares the text as entered, before trimming, so a change of blanks alone parses again.
    if (Expression && Expression->Text.CompareCS(ExpressionText) == 0) return;
  }
  parsed = std::make_unique<ZParameterExpression>(ExpressionText);
  ZLockerT<1> lock(locked ? nullptr : &ExpressionLock, true, 1);
  Expression.swap(parsed);
  // The old object is freed here, after the lock (parsed leaves scope last).
}

double ZAudioPlugin::ZParameterAccess::ReferencedMultiParameterValue(int index) const {
  // An index outside the list reads as 0: with four macro controls, "mp9" (index 8) contributes 0
  // and the rest of the expression still counts.
  if (!Plugin || index < 0 || index >= Plugin->GetMultiParameters().GetCount()) return 0;
  return Plugin->GetMultiParameters()[index]->ValueParameter.GetParameterEdited();
}

void ZAudioPlugin::ZParameterAccess::ManageDependency(int index, bool add) {
  // Removal follows the expression and target as they are now. Call it before changing either, or
  // the macro controls registered for the old ones are no longer found here.
  if (!Plugin) return;
  ZList<ZMultiParameter, 0>& multis = Plugin->GetMultiParameters();
  auto manage = [&](int source) {
    if (source < 0 || source >= multis.GetCount()) return;
    if (add)
      multis[source]->AddDependent(index);
    else
      multis[source]->RemoveDependent(index);
  };
  {
    ZLockerT<0> lock(ExpressionLock, true, 1);
    if (Expression && !Expression->Identity)
      for (const ZParameterExpression::Reference& reference : Expression->References)
        if (reference.Kind == 1) manage(reference.Index);
  }
  // A target that is a macro control's value parameter depends on it too.
  ZParameter* target = Plugin->GetParameter(Plugin->GetParameterByID(TargetID, nullptr));
  if (!target) return;
  for (int i = 0; i < multis.GetCount(); ++i)
    if (&multis[i]->ValueParameter == target) manage(i);
}

// --- Mapping -------------------------------------------------------------------------------------

double ZAudioPlugin::ZParameterAccess::ApplyRange(double b, const ZParameterAccess& owner) const {
  // Base, range, maximum and mode all come from owner, which is the set's first binding under
  // UseFirstRange. With mode RangeToMaxValue, base 0.2, maximum 0.8 and b = 0, u is 0.5 and the
  // result 0.2 + 0.6 * 0.5 = 0.5.
  const double v = owner.Value.GetEditedValue();
  const double r = owner.Range.GetEditedValue();
  const double m = owner.MaxValue.GetEditedValue();
  double result = RangeRule(b, v, r, m, owner.RangeMode);
  // Must precede the clamp: both comparisons there are false for NaN, which would slip through.
  if (!(result == result)) result = 0;
  return result < 0 ? 0.0 : (result > 1 ? 1.0 : result);
}

double ZAudioPlugin::ZParameterAccess::ApplyShape(double s) {
  // The evaluator counts only if it was built from this shape at its present change counter. Until
  // ShapeChanged rebuilds it, the input passes unshaped.
  if (ShapeEvaluator.CachedEnvelope != &Shape || ShapeEvaluator.CachedCounter != Shape.ChangeCounter ||
      ShapeEvaluator.GetItemCount() == 0)
    return s;
  return ShapeEvaluator.GetCached(s);
}

// --- Storage -------------------------------------------------------------------------------------

void ZAudioPlugin::ZParameterAccess::Store(ZXmlStore& store, ZAudioPlugin& plugin) {
  ZXmlItem& item = store.GetItem();
  const bool saving = store.IsSaving();
  // The processing reads the binding's plug-in: a save leaves it be.
  if (!saving || Plugin != &plugin) AttachPlugin(plugin);
  StoreFlag(store, "ParameterEnabled", Enabled, true);
  static const ZStringAndHashT<24> nameKey("ParameterName");
  if (saving) {
    item.SetAttribute(nameKey, ZVariant(TargetID));
  } else {
    TargetID = item.GetAttribute(nameKey, ZStringT<60>());
    // Looks in Plugin, so AttachPlugin has to run first. False means an empty name only; the
    // fields below then keep their previous values.
    if (!UpdateParameterAssociation()) {
      Enabled = false;
      return;
    }
  }
  static const ZStringAndHashT<24> labelKey("Name");
  if (saving) {
    if (!Name.IsEmpty()) item.SetAttribute(labelKey, ZVariant(Name));
  } else {
    Name = item.GetAttribute(labelKey, ZStringT<60>());
  }
  Value.StoreValue(store, ZStringT<60>("Value"), 0.5);
  MaxValue.StoreValue(store, ZStringT<60>("MaxValue"), 1.0);
  Range.StoreValue(store, ZStringT<60>("Range"), 1.0);
  static const ZStringAndHashT<24> rangeKey("FullRange");
  if (saving) {
    item.SetAttribute(rangeKey, ZVariant(int(RangeMode)));
  } else {
    // An absent key gives RangeCentered, not the RangeToMaxValue of a new binding. A number
    // outside 0 to 4 is kept, and RangeRule then returns the base value alone.
    RangeMode = item.HasAttribute(rangeKey) ? item.GetAttribute().GetInt32() : 0;
  }
  StoreFlag(store, "Invert", Invert, false);
  StoreFlag(store, "UseFirstRange", UseFirstRange, false);
  StoreFlag(store, "ParameterExpressionEnabled", ExpressionEnabled, false);
  StoreFlag(store, "ParameterExpressionPostProcess", ExpressionPostProcess, false);
  static const ZStringAndHashT<24> expressionKey("ParameterExpression");
  if (saving) {
    if (ExpressionText.CompareCS(ZStringT<60>("x")) != 0) item.SetAttribute(expressionKey, ZVariant(ExpressionText));
  } else {
    ExpressionText = item.GetAttribute(expressionKey, ZStringT<60>("x"));
  }
  static const ZStringAndHashT<24> shapeKey("ShapeEnabled");
  const ZStringT<60> shapeItem("Shape");
  if (saving) {
    // A shape that is switched off is not written, so its curve does not outlast a save and load.
    if (ShapeEnabled) {
      item.SetAttribute(shapeKey, ZVariant(char(1)));
      ZXmlStore shapeStore(store, item.GetSubItem(shapeItem));
      Shape.Store(shapeStore, 1);
    }
  } else if (ZXmlItem* shape = item.GetExistingSubItem(shapeItem)) {
    ShapeEnabled = item.HasAttribute(shapeKey) && item.GetAttribute().GetInt8() != 0;
    if (ShapeEnabled) {
      ZXmlStore shapeStore(store, *shape);
      Shape.Store(shapeStore, 1);
      ShapeChanged();
    }
  }
  // A disabled expression is loaded as text only. Switching it on later takes a
  // ParseParameterExpression call before the loaded text has an effect.
  if (!saving && ExpressionEnabled) ParseParameterExpression();
}
