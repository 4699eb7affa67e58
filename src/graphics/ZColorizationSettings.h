#pragma once
// ZColorizationSettings: how a loaded image is recoloured and adjusted
// before use (ZBitmap::Colorize), stored with the Store convention and
// identified by a text key for caching the recoloured copies. A plain value:
// any thread; Store and GetID allocate.
#include "core/ZString.h"
#include "graphics/ZColor.h"

class ZXmlStore;

struct ZColorizationSettings {
  bool ColorizeEnable = false;
  ZColor Colorize = ZColor(128, 0, 0, 255);
  double AdjustBrightness = 0;
  double AdjustContrast = 1;
  double AdjustSaturation = 0;
  double AdjustHue = 0;
  bool ColorizeSaturation = false;
  bool ColorizeBrightness = false;
  ZColorizationBrightnessAlgorithm::Enum ColorizeAlgorithm = ZColorizationBrightnessAlgorithm::FullBrightness;

  // One of the four adjustments is off its default (by more than 1e-10).
  bool HasAdjustments() const;
  // Enabled, with a colour that has alpha or with adjustments.
  bool IsActive() const;

  // Saves the fields that differ from their defaults as attributes of the
  // store's item, or loads every field (absent attributes give defaults).
  void Store(ZXmlStore& store);
  // The colour text, then with colourisation on the adjustments (four
  // decimals each, when any is off its default), the two switches (when
  // either is on) and the algorithm's number (when not 0).
  ZStringT<60> GetID() const;
};
