// Rectangles, colours and the interface orientation bits of the platform.
#pragma once

namespace platform {

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

struct Color {
  double red = 0, green = 0, blue = 0, alpha = 0;
  bool operator==(const Color&) const = default;
  static Color black() { return Color{0, 0, 0, 1}; }
  static Color white() { return Color{1, 1, 1, 1}; }
  static Color clear() { return Color{0, 0, 0, 0}; }
};

// Interface orientation mask bits.
enum InterfaceOrientationMask : unsigned {
  kOrientationPortrait = 1u << 1,
  kOrientationPortraitUpsideDown = 1u << 2,
  kOrientationLandscapeRight = 1u << 3,
  kOrientationLandscapeLeft = 1u << 4,
};

}  // namespace platform
