#pragma once
// Committed pictures: a strip of equal cells side by side (one per state)
// compared with the PNG at path, each cell's worst channel difference
// within tolerance. With VANDRELL_UPDATE_SNAPSHOTS=1 in the environment
// the strip is written to path instead (into the source tree: look at it
// before committing).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/ZBitmap.h"

inline bool ZUpdatingSnapshots() {
  const char* update = std::getenv("VANDRELL_UPDATE_SNAPSHOTS");
  return update && std::string(update) == "1";
}

inline void ZExpectSnapshot(ZBitmap& drawn, const std::filesystem::path& path,
                            const std::vector<std::string>& cells, int tolerance) {
  if (ZUpdatingSnapshots()) {
    std::filesystem::create_directories(path.parent_path());
    drawn.SavePNG(ZStringT<60>(path.string().c_str()));
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing; VANDRELL_UPDATE_SNAPSHOTS=1 writes it";
  ZBitmap stored;
  stored.LoadPNG(ZStringT<60>(path.string().c_str()));
  stored.MakeNonpalletized();
  ASSERT_EQ(stored.GetWidth(), drawn.GetWidth());
  ASSERT_EQ(stored.GetHeight(), drawn.GetHeight());
  const int cellWidth = drawn.GetWidth() / int(cells.size());
  std::vector<int> worst(cells.size());
  for (int y = 0; y < drawn.GetHeight(); ++y)
    for (int x = 0; x < drawn.GetWidth(); ++x) {
      const ZColor a = drawn.At(x, y), b = stored.At(x, y);
      int& w = worst[size_t(std::min(x / cellWidth, int(cells.size()) - 1))];
      w = std::max({w, std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B), std::abs(a.A - b.A)});
    }
  for (size_t s = 0; s < cells.size(); ++s) EXPECT_LE(worst[s], tolerance) << cells[s];
}
