// Images as the platform gives them: decoded from a file, from bytes or from the application
// bundle. An image keeps the encoded bytes it came from, so that saving it can write them back
// unchanged instead of re-encoding the pixels.
//
// Decoding uses stb_image (PNG, JPEG, GIF first frame, BMP, TGA, PSD, HDR, PIC, PNM).
// Images are shared and immutable; a null ImageRef means "no image". An image whose header
// gives more than kMaxImagePixels pixels is refused as unreadable before it is decoded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::int64_t kMaxImagePixels = 100'000'000;

class Image {
 public:
  Image(int width, int height, std::vector<std::uint8_t> pixels, std::string encodedData);

  int width() const { return width_; }
  int height() const { return height_; }
  // Row after row, top first, four bytes (red, green, blue, alpha) per pixel.
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  // The bytes the image was decoded from.
  const std::string& encodedData() const { return encodedData_; }

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
  std::string encodedData_;
};

using ImageRef = std::shared_ptr<const Image>;

// None when the file cannot be read or holds no image.
ImageRef imageWithContentsOfFile(const std::filesystem::path& path);
// None when the bytes are no image. Raises PlatformException while the decoder is told to.
ImageRef imageWithData(std::string_view bytes);
// The bundle's image of that name ("logo.png", or "logo" for "logo.png"); none for the empty
// name, a name the bundle does not hold, and a name that leads out of the bundle folder.
ImageRef imageNamed(const std::string& name);

// For tests: while on, imageWithData raises as the platform's decoder can. Off by default.
void setImageDecodingRaises(bool raises);

}  // namespace platform
