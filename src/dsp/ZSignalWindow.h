#pragma once
// Analysis windows: ZSignalWindowType names the shapes; ZSignalWindow<float>
// holds one table of a shape and length with its sum and sum of squares.
// Set-up path only (building a table allocates); reading the table is free.
#include "core/ZList.h"
#include "core/ZString.h"
#include "core/ZTypes.h"

struct ZSignalWindowType {
  enum Enum {
    Rectangular = 0,
    Hamming = 1,
    Hann = 2,
    Blackman = 3,
    Cosine = 4,
    Lanczos = 5,
    Bartlett = 6,
    Gauss = 7,
    Kaiser = 8,
    Count = 9
  };
  static constexpr const char* Names[Count + 1] = {"Rectangular", "Hamming", "Hann",  "Blackman", "Cosine",
                                                   "Lanczos",     "Bartlett", "Gauss", "Kaiser",   nullptr};
  // The type whose name equals text, ignoring case; -1 for none.
  static int ParseString(const ZStringT<60>& text);
};

template <class T>
class ZSignalWindow;

template <>
class ZSignalWindow<float> {
public:
  // Builds the table (see the .cpp for the shapes; they divide by
  // M = length - 1, and a length of 1 gives the value 1). With complementary
  // set, the first half becomes 1 minus the second, so that frames at half
  // overlap add up to exactly 1. A length below 1 leaves an empty table.
  // Throws ZException "Unknown signal window type." (code 0) for a type
  // outside 0 ... 8, before anything changes.
  void Initialize(int length, int type, bool complementary);
  // Initialize when the type or the length differ from the stored ones (the
  // complementary flag is not compared).
  void Actualise(int length, int type, bool complementary);
  // Room for tables up to length values: later builds within it allocate
  // nothing (the table never gives storage back). Set-up path.
  void Reserve(int length) { mTable.AllocateUp(length); }

  const float* GetData() const { return mTable.GetData(); }
  int GetLength() const { return mLength; }
  int GetType() const { return mType; }
  float GetSum() const { return mSum; }
  float GetSumOfSquares() const { return mSumOfSquares; }
  // Kaiser side-lobe attenuation in dB, read by the next Initialize.
  void SetAttenuation(double decibels) { mAttenuation = decibels; }
  double GetAttenuation() const { return mAttenuation; }

private:
  ZStaticList<float, 0> mTable;
  int32 mType = ZSignalWindowType::Hann;
  int32 mLength = 0;
  float mSum = 0.0f;
  float mSumOfSquares = 0.0f;
  double mAttenuation = 170.0;
};
