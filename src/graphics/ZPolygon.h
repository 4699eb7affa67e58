#pragma once
// ZPolygonT: an ordered list of points (ZVector2DT<int> or
// ZVector2DT<double>) with room for 32 points inside the object; longer
// polygons move to the heap. It has no closing flag: the operation that
// consumes it decides whether the last point joins the first. Copies copy the
// points. One thread at a time; Add may allocate.
#include "core/ZList.h"
#include "graphics/ZVector2D.h"

template <class P>
class ZPolygonT {
public:
  static constexpr int InlinePoints = 32;
  using Points = ZListT<P, ZItemType::Value, 1, InlinePoints>;

  void Add(const P& point) { mPoints.Add(point); }
  void Clear() { mPoints.Clear(0, 0); }
  int GetCount() const { return mPoints.GetCount(); }
  P& operator[](int index) { return mPoints[index]; }
  const P& operator[](int index) const { return mPoints[index]; }
  const P* GetData() const { return mPoints.GetData(); }
  Points& GetPoints() { return mPoints; }
  const Points& GetPoints() const { return mPoints; }

private:
  Points mPoints;
};
