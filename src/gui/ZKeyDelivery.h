#pragma once
// A key press or release into a window's control tree as the window
// systems deliver it: for a press of a key that types (characterFirst and
// no Command or Option held) the character record goes first, then the key
// record. Answers whether the tree took it. Header only (the host adapters
// and the window systems share it). User-interface thread; the tree may
// destroy the window meanwhile, which ends the delivery.
#include "gui/ZControl.h"
#include "gui/ZSystemEventParams.h"

inline bool ZDeliverKey(ZControl& window, int32 type, int32 key, char16_t character, bool characterFirst,
                        uint8 flags, ZVector2DT<int> position) {
  if (window.GetModalChild()) return false;
  ZSystemEventParams record;
  record.control = &window;
  record.position = position;
  record.flags = flags;
  if (characterFirst && character && type == ZSystemEventParams::KeyDown &&
      !(flags & (ZSystemEventParams::ModifierCommand | ZSystemEventParams::ModifierOption))) {
    ZSystemEventParams typed = record;
    typed.type = ZSystemEventParams::Character;
    typed.character = character;
    if (window.EventDispatcher(typed)) return true;
  }
  record.type = type;
  record.key = key;
  return window.EventDispatcher(record) != 0;
}
