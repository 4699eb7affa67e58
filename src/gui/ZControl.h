#pragma once
// ZControl: the base of every window and widget. The widget toolkit fills it
// in; until then it is an opaque base that event parameter records can point
// at without using any of it.

class ZControl {
public:
  virtual ~ZControl() = default;

protected:
  ZControl() = default;
};
