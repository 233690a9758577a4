// The photo-album stand-in: saves posted to the main run loop, files written atomically.
#include "platform/photo_album.h"

#include <cstdio>
#include <string_view>
#include <system_error>

#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/platform_exception.h"
#include "platform/process.h"
#include "platform/trace.h"

namespace platform {
namespace {

constexpr const char* kErrorDomain = "PhotoAlbumErrorDomain";

// The file extension that the encoded bytes call for, so the saved file opens as what it is.
std::string_view extensionFor(std::string_view bytes) {
  auto startsWith = [&](std::string_view magic) { return bytes.substr(0, magic.size()) == magic; };
  if (startsWith("\x89PNG")) return ".png";
  if (startsWith("\xFF\xD8\xFF")) return ".jpg";
  if (startsWith("GIF8")) return ".gif";
  if (startsWith("BM")) return ".bmp";
  // Anything shorter than a signature or matching none of them, the empty string included, gets
  // ".img".
  return ".img";
}

}  // namespace

PhotoAlbum& PhotoAlbum::shared() {
  return Process::current().shared<PhotoAlbum>();
}

std::filesystem::path PhotoAlbum::folder() {
  auto path = homeFolder() / "PhotoAlbum";
  std::error_code ignored;
  // Errors are ignored: the path is returned whether or not the folder could be made.
  std::filesystem::create_directories(path, ignored);
  return path;
}

void PhotoAlbum::setSaveOutcome(SaveOutcome outcome) {
  std::lock_guard lock(mutex_);
  outcome_ = outcome;
}

std::vector<SavedPhoto> PhotoAlbum::savedPhotos() {
  std::lock_guard lock(mutex_);
  return saved_;
}

void PhotoAlbum::save(ImageRef image, SaveCompletion completion) {
  if (!image) return;
  SaveOutcome outcome;
  {
    std::lock_guard lock(mutex_);
    // The outcome is read once, at call time, so a setSaveOutcome after this call does not change
    // a save already queued.
    outcome = outcome_;
  }
  if (outcome == SaveOutcome::Raise) {
    trace("album", "save raised");
    throw PlatformException("the photo album raised while saving");
  }
  // From here on the work runs later on the main run loop, so the caller returns before any file
  // exists.
  runOnMainThread([this, image = std::move(image), outcome, completion = std::move(completion)] {
    finishSave(image, outcome, completion);
  });
}

void PhotoAlbum::finishSave(const ImageRef& image, SaveOutcome outcome,
                            const SaveCompletion& completion) {
  std::optional<Error> error;
  if (outcome == SaveOutcome::Fail) {
    error = Error{kErrorDomain, 1, "The photo album refused the image."};
  } else {
    auto dir = folder();
    std::filesystem::path path;
    {
      std::lock_guard lock(mutex_);
      std::error_code ec;
      // nextNumber_ restarts at 1 with each process, so names already on disk are skipped. For
      // example, with IMG_0001.png present, a PNG tries IMG_0001.png and then takes IMG_0002.png,
      // while a JPEG takes IMG_0001.jpg.
      do {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d", nextNumber_++);
        path = dir / (std::string(name) + std::string(extensionFor(image->encodedData())));
      } while (std::filesystem::exists(path, ec));
    }
    // A failed write leaves its number used, so the next save gets the number after it.
    if (writeFileAtomically(path, image->encodedData())) {
      std::lock_guard lock(mutex_);
      saved_.push_back(SavedPhoto{path, image});
    } else {
      error = Error{kErrorDomain, 2, "The photo could not be written."};
    }
    if (!error) trace("album", "saved " + path.filename().string());
  }
  if (error) trace("album", "save failed: " + error->localizedDescription);
  // The completion runs on the main run loop with the same image, and the error is empty on
  // success.
  if (completion) completion(image, error);
}

void writeImageToSavedPhotosAlbum(ImageRef image, SaveCompletion completion) {
  PhotoAlbum::shared().save(std::move(image), std::move(completion));
}

}  // namespace platform
