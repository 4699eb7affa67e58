#pragma once
// ZOnItemParams: the record of an item event: the notification part (the
// delivering processor, the sender and one data word) followed by the item
// the event is about (a point index, a list entry, a value).
#include "core/ZEvent.h"

template <class T>
struct ZOnItemParams : ZOnNotifyParams {
  T Item{};

  ZOnItemParams() = default;
  explicit ZOnItemParams(T item, ZControl* control = nullptr, intptr_t data = 0)
      : ZOnNotifyParams(control, data), Item(item) {}
  bool operator==(const ZOnItemParams&) const = default;
};
