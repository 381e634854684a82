/*
 * Paints the icon's pixels in two passes, the tile first and the stitches over it, on the first
 * call, and hands out the same array afterwards.
 */
#include "config/window_icon.hpp"

#include <cstdlib>

namespace quillora_lib::config {

namespace {

struct Colour {
  std::uint8_t r, g, b;
};
constexpr Colour kLinen{242, 236, 225};
constexpr Colour kThread{176, 62, 72};
constexpr Colour kEdge{120, 96, 80};

IconPixels draw() {
  IconPixels px{};
  const int n = kIconSide;
  auto put = [&](int x, int y, Colour c, std::uint8_t a = 255) {
    std::size_t at = static_cast<std::size_t>((y * n + x) * 4);
    px[at] = c.r, px[at + 1] = c.g, px[at + 2] = c.b, px[at + 3] = a;
  };
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      // A tile with its corners rounded off (radius 5) and a one-pixel edge.
      int cx = x < 5 ? 5 - x : x > n - 6 ? x - (n - 6) : 0;
      int cy = y < 5 ? 5 - y : y > n - 6 ? y - (n - 6) : 0;
      int d2 = cx * cx + cy * cy;
      // Pixel (1, 1) has d2 = 16 + 16 = 32 and stays transparent because px starts zeroed; (1, 2)
      // has 16 + 9 = 25 and becomes edge.
      if (d2 > 25) continue;
      bool edge = d2 > 16 || x == 0 || y == 0 || x == n - 1 || y == n - 1;
      put(x, y, edge ? kEdge : kLinen);
    }
  }
  // A heart of cross stitches on a 6 × 6 grid of 4-pixel cells.
  static const char* const motif[] = {
      ".XX.XX", "XXXXXX", "XXXXXX", ".XXXX.", "..XX..", "......",
  };
  for (int row = 0; row < 6; ++row) {
    for (int col = 0; col < 6; ++col) {
      if (motif[row][col] != 'X') continue;
      // The stitches span x 4 to 27 and y 6 to 25, as the last row is blank.
      int x0 = 4 + col * 4, y0 = 6 + row * 4;
      // Each step paints one pixel of both diagonals, which makes the cross.
      for (int k = 0; k < 4; ++k) {
        put(x0 + k, y0 + k, kThread);
        put(x0 + 3 - k, y0 + k, kThread);
      }
    }
  }
  return px;
}

}  // namespace

const IconPixels& window_icon() {
  static const IconPixels pixels = draw();
  return pixels;
}

}  // namespace quillora_lib::config
