// Decoding images from bytes and files, and finding them in the bundle without leaving it.
#include "platform/image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/file_io.h"
#include "platform/platform_exception.h"
#include "tests/platform/fixtures/bare_stb.h"
#include "tests/platform/fixtures/blank_png.h"
#include "tests/platform/fixtures/encoded_images.h"
#include "tests/support/peak_memory.h"
#include "tests/support/test_process.h"

namespace {

namespace fs = std::filesystem;
using testing_support::blankGreyPng;
using testing_support::encodeJpeg;
using testing_support::encodePng;
using testing_support::TestProcess;

// Copies the pixel view into a vector so that gtest can compare it by value with the expected
// pattern and print the differing bytes.
std::vector<std::uint8_t> pixelsOf(const platform::Image& image) {
  return {image.pixels().begin(), image.pixels().end()};
}

TEST(ImageDecoding, PngKeepsSizePixelsAndEncodedBytes) {
  TestProcess process;
  std::string png = encodePng(3, 2);
  auto image = platform::imageWithData(png);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 3);
  EXPECT_EQ(image->height(), 2);
  // The decoded pixels must equal exactly the pattern that encodePng wrote for a 3 by 2 image,
  // because PNG is lossless.
  EXPECT_EQ(pixelsOf(*image), testing_support::patternPixels(3, 2));
  // encodedData returns the bytes the image was decoded from, unchanged, and not a re-encoding of
  // its pixels.
  EXPECT_EQ(image->encodedData(), png);
}

TEST(ImageDecoding, JpegDecodesToRgbaCloseToItsColour) {
  TestProcess process;
  std::string jpeg = encodeJpeg(16, 8, 200, 60, 20);
  auto image = platform::imageWithData(jpeg);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 16);
  EXPECT_EQ(image->height(), 8);
  // Pixels are four bytes each, so 16 by 8 gives 512 bytes, whatever channels the JPEG stored.
  ASSERT_EQ(image->pixels().size(), 16u * 8u * 4u);
  const auto& p = image->pixels();
  // JPEG is lossy, so each colour channel may be up to 6 away from 200, 60 and 20.
  EXPECT_NEAR(p[0], 200, 6);
  EXPECT_NEAR(p[1], 60, 6);
  EXPECT_NEAR(p[2], 20, 6);
  // JPEG carries no alpha, so the decoder fills alpha with 255, which is fully opaque.
  EXPECT_EQ(p[3], 255);
  EXPECT_EQ(image->encodedData(), jpeg);
}

// An image owns the decoder's buffer: a move would leave the source with its size and no
// pixels, so images are shared through ImageRef and cannot be moved.
TEST(ImageDecoding, AnImageCannotBeMoved) {
  // These are compile-time traits checked at run time, so a move constructor or move assignment
  // added to Image fails this test.
  EXPECT_FALSE(std::is_move_constructible_v<platform::Image>);
  EXPECT_FALSE(std::is_move_assignable_v<platform::Image>);
}

TEST(ImageDecoding, BytesThatAreNoImageGiveNone) {
  TestProcess process;
  std::string png = encodePng(4, 4);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"text", "hello, this is no image"},
      {"truncated PNG", png.substr(0, png.size() / 2)},
      {"PNG signature only", png.substr(0, 8)},
  };
  // Every case must give no image, not throw: the raising mode stays off here.
  for (const auto& c : cases) {
    // Names the failing case in the gtest output, since all cases share one assertion.
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(platform::imageWithData(c.bytes));
  }
}

TEST(ImageDecoding, FromFileAndMissingFile) {
  TestProcess process;
  std::string png = encodePng(2, 2);
  auto path = process.home() / "picture.png";
  ASSERT_TRUE(platform::writeFileAtomically(path, png));
  auto image = platform::imageWithContentsOfFile(path);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 2);
  EXPECT_EQ(image->encodedData(), png);

  // A missing file, a directory, and a file whose name ends in .png but holds text each give no
  // image.
  EXPECT_FALSE(platform::imageWithContentsOfFile(process.home() / "missing.png"));
  EXPECT_FALSE(platform::imageWithContentsOfFile(process.home()));
  ASSERT_TRUE(platform::writeFileAtomically(process.home() / "notes.png", "not a picture"));
  EXPECT_FALSE(platform::imageWithContentsOfFile(process.home() / "notes.png"));
}

TEST(ImageDecoding, DecoderCanBeToldToRaise) {
  TestProcess process;
  std::string png = encodePng(2, 2);
  // In raising mode both a valid PNG and bytes that are no image throw PlatformException, so the
  // mode does not only replace the failure result.
  platform::setImageDecodingRaises(true);
  EXPECT_THROW(platform::imageWithData(png), platform::PlatformException);
  EXPECT_THROW(platform::imageWithData("no image"), platform::PlatformException);
  // Switching the mode back restores decoding, shown by the same valid PNG giving an image.
  platform::setImageDecodingRaises(false);
  EXPECT_TRUE(platform::imageWithData(png));
}

// The image keeps the decoder's own pixel buffer: at its peak a decode takes no more memory
// than the bare decoder does, where a copy of the pixels would add their whole size.
TEST(ImageDecoding, PeakMemoryIsTheDecodersOwn) {
  TestProcess process;
  // 3000 by 3000 is 9,000,000 pixels, 36,000,000 bytes as RGBA, so a second copy of the pixels
  // would show clearly in the peak.
  const std::uint32_t side = 3'000;
  const std::string png = blankGreyPng(side, side, 8);
  auto ours = testing_support::peakGrowthKib([&] {
    auto image = platform::imageWithData(png);
    return image && image->width() == static_cast<int>(side);
  });
  auto bare =
      testing_support::peakGrowthKib([&] { return testing_support::decodesWithBareStb(png); });
  // Both measurements must be present before their values can be compared.
  ASSERT_TRUE(ours);
  ASSERT_TRUE(bare);
  // 3000 * 3000 * 4 / 1024 gives 35156 KiB; the allowance of a quarter of that, 8789 KiB, is far
  // below what a full copy would add.
  const long pixelKib = static_cast<long>(side) * side * 4 / 1024;
  EXPECT_LT(*ours, *bare + pixelKib / 4) << "bare decoder: " << *bare << " KiB";
}

TEST(ImageDecoding, ImagesAboveTheSizeLimitAreRefusedBeforeDecoding) {
  TestProcess process;
  struct Case {
    const char* name;
    std::string bytes;
    // A width of 0 marks a case that must be refused, so only the decodable cases give a size.
    int width = 0;  // of a row that decodes
    int height = 0;
  };
  // The bound is 100 megapixels inclusive: 10000 by 10000 is 100,000,000 pixels and decodes, while
  // 10000 by 10001 is 100,010,000 and is refused.
  const Case cases[] = {
      {"small crafted PNG", blankGreyPng(300, 200, 1), 300, 200},
      // 400 MB of pixels, but the one row that tells "above the bound" from "at it".
      {"PNG of exactly 100 megapixels", blankGreyPng(10'000, 10'000, 1), 10'000, 10'000},
      // Each of these is complete and would decode: only the bound refuses it.
      {"PNG one row over 100 megapixels", blankGreyPng(10'000, 10'001, 1)},
      {"PNG of 20000 x 20000", blankGreyPng(20'000, 20'000, 1)},
      {"grey map one row over 100 megapixels, every pixel byte present",
       "P5\n10000 10001\n255\n" + std::string(10'000u * 10'001u, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = platform::imageWithData(c.bytes);
    // An image must exist exactly when the case expects one.
    EXPECT_EQ(image != nullptr, c.width > 0);
    if (image && c.width > 0) {
      EXPECT_EQ(image->width(), c.width);
      EXPECT_EQ(image->height(), c.height);
      auto pixels = image->pixels();
      // For the 100 megapixel case this is 400,000,000 bytes of RGBA.
      ASSERT_EQ(pixels.size(), static_cast<std::size_t>(c.width) * c.height * 4);
      // Row by row, so that 400 MB are compared in bulk under every sanitizer.
      std::vector<std::uint8_t> blackRow(static_cast<std::size_t>(c.width) * 4, 0);
      // A grey value of 0 expands to opaque black, so each row is zero bytes with 255 at alpha
      // positions 3, 7, 11 and so on.
      for (std::size_t alpha = 3; alpha < blackRow.size(); alpha += 4) blackRow[alpha] = 255;
      int blackRows = 0;
      for (int row = 0; row < c.height; ++row) {
        // Each row starts at row times the row's byte length; a matching row adds 1 through the
        // bool result of the comparison.
        blackRows += std::memcmp(pixels.data() + row * blackRow.size(), blackRow.data(),
                                 blackRow.size()) == 0;
      }
      EXPECT_EQ(blackRows, c.height);
    }
  }
}

// Builds a bundle with images at its top level and in a subfolder, a text file, and a folder
// outside it, plus symlinks that lead out of the bundle and one that stays inside it.
class ImageNamedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own temporary root, removed whole in TearDown.
    root_ = testing_support::makeTempDir("kestrane-images");
    bundle_ = root_ / "App.bundle";
    outside_ = root_ / "outside";
    fs::create_directories(bundle_ / "images");
    fs::create_directories(outside_);
    write(bundle_ / "logo.png", encodePng(5, 3));
    write(bundle_ / "images" / "icon.png", encodePng(2, 7));
    write(bundle_ / "photo.jpg", encodeJpeg(4, 4, 10, 10, 10));
    write(bundle_ / "readme.txt", "not an image");
    write(outside_ / "secret.png", encodePng(9, 9));
    // escape.png and linked both resolve outside the bundle, while alias.png resolves to logo.png
    // inside it.
    fs::create_symlink(outside_ / "secret.png", bundle_ / "escape.png");
    fs::create_symlink(outside_, bundle_ / "linked");
    fs::create_symlink(bundle_ / "logo.png", bundle_ / "alias.png");
  }
  void TearDown() override { fs::remove_all(root_); }

  static void write(const fs::path& path, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement; binary
    // mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << bytes;
  }

  fs::path root_;
  fs::path bundle_;
  fs::path outside_;
};

TEST_F(ImageNamedTest, FindsOnlyImagesInsideTheBundle) {
  TestProcess::Options options;
  options.bundle = bundle_;
  // The process is given the fixture's bundle, which is where imageNamed looks.
  TestProcess process(options);
  // Names are relative to the bundle: a missing extension finds logo.png but not photo.jpg, ".."
  // is allowed only while the path stays inside, and absolute paths, symlinks leading out and
  // names with an embedded NUL all give no image.
  struct Case {
    std::string name;
    int width;  // 0: no image
  } cases[] = {
      {"logo.png", 5},
      {"logo", 5},
      {"images/icon.png", 2},
      {"images/../logo.png", 5},
      {"photo.jpg", 4},
      {"alias.png", 5},
      {"missing.png", 0},
      {"photo", 0},
      {"readme.txt", 0},
      {"images", 0},
      {"", 0},
      {"../outside/secret.png", 0},
      {"images/../../outside/secret.png", 0},
      {(outside_ / "secret.png").string(), 0},
      {(bundle_ / "logo.png").string(), 0},
      {"escape.png", 0},
      {"linked/secret.png", 0},
      {std::string("logo.png\0../x", 13), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Width is the check for success, since each accepted name maps to an image of known width.
    auto image = platform::imageNamed(c.name);
    if (c.width == 0) {
      EXPECT_FALSE(image);
    } else {
      ASSERT_TRUE(image);
      EXPECT_EQ(image->width(), c.width);
    }
  }
}

}  // namespace
