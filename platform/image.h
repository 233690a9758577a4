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
#include <span>
#include <string>

namespace platform {

inline constexpr std::int64_t kMaxImagePixels = 100'000'000;

class Image {
 public:
  // The decoder's own buffer of width * height * 4 bytes, freed by its own free function, so
  // that the pixels are never copied.
  using PixelBuffer = std::unique_ptr<std::uint8_t[], void (*)(void*)>;

  Image(int width, int height, PixelBuffer pixels, std::string encodedData);
  // Shared through ImageRef, never moved: a moved-from image would keep its size over no pixels.
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  Image(Image&&) = delete;
  Image& operator=(Image&&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  // Row after row, top first, four bytes (red, green, blue, alpha) per pixel.
  std::span<const std::uint8_t> pixels() const {
    return {pixels_.get(),
            static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4};
  }
  // The bytes the image was decoded from.
  const std::string& encodedData() const { return encodedData_; }

 private:
  int width_;
  int height_;
  PixelBuffer pixels_;
  std::string encodedData_;
};

using ImageRef = std::shared_ptr<const Image>;

// None when the file cannot be read or holds no image.
ImageRef imageWithContentsOfFile(const std::filesystem::path& path);
// None when the bytes are no image. Raises PlatformException while the decoder is told to. The
// image keeps `bytes`: pass them with std::move when they are not needed after.
ImageRef imageWithData(std::string bytes);
// The bundle's image of that name ("logo.png", or "logo" for "logo.png"); none for the empty
// name, a name the bundle does not hold, and a name that leads out of the bundle folder.
ImageRef imageNamed(const std::string& name);

// For tests: while on, imageWithData raises as the platform's decoder can. Off by default.
void setImageDecodingRaises(bool raises);

}  // namespace platform
