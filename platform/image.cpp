// Image decoding over stb_image, and bundle look-up that never leaves the bundle folder.
#include "platform/image.h"

#include <stb_image.h>

#include <atomic>
#include <climits>
#include <optional>
#include <system_error>

#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/platform_exception.h"
#include "platform/process.h"

namespace platform {
namespace {

struct DecoderSwitch {
  std::atomic<bool> raises{false};
};

ImageRef decode(std::string bytes) {
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
  int width = 0;
  int height = 0;
  int channels = 0;
  // The header's size decides the allocation, so a few crafted bytes could ask for gigabytes.
  if (stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                            static_cast<int>(bytes.size()), &width, &height, &channels) != 1 ||
      width <= 0 || height <= 0 ||
      static_cast<std::int64_t>(width) * static_cast<std::int64_t>(height) > kMaxImagePixels) {
    return nullptr;
  }
  Image::PixelBuffer pixels(
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                            static_cast<int>(bytes.size()), &width, &height, &channels, 4),
      &stbi_image_free);
  if (!pixels) return nullptr;
  return std::make_shared<const Image>(width, height, std::move(pixels), std::move(bytes));
}

// The regular file inside the bundle that `relative` names once every symbolic link is
// followed; none when there is none or it lies outside the bundle.
std::optional<std::filesystem::path> fileInBundle(const std::filesystem::path& relative) {
  auto resolved = resolvedInside(bundleFolder(), bundleFolder() / relative);
  std::error_code ec;
  if (!resolved || !std::filesystem::is_regular_file(*resolved, ec)) return std::nullopt;
  return resolved;
}

}  // namespace

Image::Image(int width, int height, PixelBuffer pixels, std::string encodedData)
    : width_(width),
      height_(height),
      pixels_(std::move(pixels)),
      encodedData_(std::move(encodedData)) {}

ImageRef imageWithData(std::string bytes) {
  if (Process::current().shared<DecoderSwitch>().raises.load()) {
    throw PlatformException("the image decoder raised");
  }
  return decode(std::move(bytes));
}

ImageRef imageWithContentsOfFile(const std::filesystem::path& path) {
  // readFile raises on a directory, and a pipe or device could block the caller.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  auto bytes = readFile(path);
  if (!bytes) return nullptr;
  return decode(std::move(*bytes));
}

ImageRef imageNamed(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return nullptr;
  std::filesystem::path relative(name);
  if (relative.is_absolute()) return nullptr;
  auto file = fileInBundle(relative);
  // Like the device, a name without an extension stands for a PNG file.
  if (!file && !relative.has_extension()) file = fileInBundle(relative.string() + ".png");
  if (!file) return nullptr;
  return imageWithContentsOfFile(*file);
}

void setImageDecodingRaises(bool raises) {
  Process::current().shared<DecoderSwitch>().raises.store(raises);
}

}  // namespace platform
