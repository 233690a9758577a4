// The photo album: a folder "PhotoAlbum" under the app home where saved images land.
//
// What it does: writeImageToSavedPhotosAlbum returns at once; the save runs later on the main
// run loop, writes the image's own encoded bytes unchanged as a new file, then calls the
// completion there with the image and an error or none. It records every photo it saved.
// For tests it can be told to fail the saves that follow (the completion gets an error) or to
// raise PlatformException from the save call itself, as the device's call can.
// What it does not: no re-encoding, no metadata, no albums of its own, no permission prompt.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/error.h"
#include "platform/image.h"

namespace platform {

using SaveCompletion = std::function<void(const ImageRef& image, const std::optional<Error>&)>;

struct SavedPhoto {
  std::filesystem::path path;
  ImageRef image;
};

class PhotoAlbum {
 public:
  enum class SaveOutcome { Save, Fail, Raise };

  static PhotoAlbum& shared();
  // The album folder, created when first asked for.
  static std::filesystem::path folder();

  // How the saves from now on end; Save by default.
  void setSaveOutcome(SaveOutcome outcome);
  std::vector<SavedPhoto> savedPhotos();

  // See writeImageToSavedPhotosAlbum.
  void save(ImageRef image, SaveCompletion completion);

 private:
  void finishSave(const ImageRef& image, SaveOutcome outcome, const SaveCompletion& completion);

  std::mutex mutex_;
  SaveOutcome outcome_ = SaveOutcome::Save;
  std::vector<SavedPhoto> saved_;
  int nextNumber_ = 1;
};

// Saves the image to the album later, on the main run loop; callable from any thread. A null
// image is skipped: no file, no error, no completion. The completion may be empty.
// Raises PlatformException while the album is told to raise.
void writeImageToSavedPhotosAlbum(ImageRef image, SaveCompletion completion);

}  // namespace platform
