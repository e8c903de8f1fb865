// The folder camera of KESTRUM_CAMERA_BACKEND=fake:<folder> and the backend choice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "application/camera/camera_service.hpp"
#include "camera_backend/backend_factory.hpp"
#include "camera_backend/fake/folder_backend.hpp"
#include "camera_backend/jpeg/jpeg_codec.hpp"

namespace kestrum::camera_backend {
namespace {

namespace fs = std::filesystem;

// Each fixture test works in a fresh temporary folder, fills it with small images and follows them
// through listing, opening and capture. Images have to be in place before a backend is built over
// the folder, since building it already refuses an empty folder or images of different sizes. The
// pixel values a test chooses tell it which image a frame came from. The tests outside the fixture
// need no folder: they check which settings select a backend and which PPM data the decoder turns
// down.
class FolderCameraTest : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // The random suffix keeps test processes running side by side out of one another's folder,
    // which TearDown deletes with everything in it.
    folder_ = fs::temp_directory_path() / ("kestrum-folder-camera-" + std::to_string(random()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Fills the image with the pixel (value, 0, 255 - value): red identifies the image, and blue
  // differs from it so that swapped channels show up. The header carries a comment line, so a
  // decoder that cannot skip one fails here.
  void write_ppm(const std::string& name, std::uint32_t w, std::uint32_t h, std::uint8_t value) {
    std::ofstream out(folder_ / name, std::ios::binary);
    out << "P6\n# test\n" << w << " " << h << "\n255\n";
    for (std::uint32_t i = 0; i < w * h; ++i) out.put(static_cast<char>(value)).put(0).put(static_cast<char>(255 - value));
  }

  fs::path folder_;
};

TEST_F(FolderCameraTest, OffersOneCameraAsMjpegAndYuyvAtTheImageSize) {
  // The later name is written first, so serving by creation order would not pass for serving by
  // name.
  write_ppm("b.ppm", 8, 4, 20);
  write_ppm("a.ppm", 8, 4, 10);
  auto backend = make_camera_backend_from("fake:" + folder_.string());
  ASSERT_TRUE(backend) << backend.error().message;
  auto devices = (*backend)->list_devices();
  ASSERT_EQ(devices->size(), 1u);
  auto formats = (*backend)->list_formats((*devices)[0].id);
  ASSERT_TRUE(formats);
  const std::vector<model::CameraFormat> expected = {{8, 4, 30, "MJPEG"}, {8, 4, 30, "YUYV"}};
  EXPECT_EQ(*formats, expected);

  auto stream = (*backend)->open({(*devices)[0].id, 8, 4, 30, "YUYV"});
  ASSERT_TRUE(stream) << stream.error().message;
  // Name order, looping; the RGB pixels are the image's own.
  const std::uint8_t firsts[] = {10, 20, 10};
  // Three captures from two images: the third has to wrap around to a.ppm.
  for (std::uint8_t first : firsts) {
    auto frame = (*stream)->capture_frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ((*frame->rgb)[0], first);
    EXPECT_EQ((*frame->rgb)[2], 255 - first);
    // The stream was opened as YUYV, yet its frames must carry a decodable JPEG beside the pixels.
    EXPECT_TRUE(decode_jpeg_rgb(*frame->jpeg));
  }
  // Size and format are on offer but 25 frames per second is not; open refuses the mode and does
  // not pick the nearest rate.
  EXPECT_EQ((*backend)->open({(*devices)[0].id, 8, 4, 25, "YUYV"}).error().code, "camera_format_failed");
}

TEST_F(FolderCameraTest, KnownFramesTravelThroughTheCameraService) {
  write_ppm("1.ppm", 8, 4, 40);
  auto backend = make_folder_backend(folder_);
  ASSERT_TRUE(backend) << backend.error().message;
  application::CameraService service(*backend);
  auto status = service.start({"index:0", 8, 4, 30, "YUYV"});
  ASSERT_TRUE(status) << status.error().message;
  EXPECT_EQ(status->source_format, "YUYV");
  auto frame = service.latest_frame();
  ASSERT_TRUE(frame);
  // Red is the 40 written above and blue is 255 - 40 = 215, so the pixels came through the service
  // unchanged.
  EXPECT_EQ((*frame->rgb)[0], 40);
  EXPECT_EQ((*frame->rgb)[2], 215);
  EXPECT_TRUE(service.stop());
}

TEST_F(FolderCameraTest, JpegImagesAreServedAsTheyAre) {
  std::vector<std::uint8_t> rgb(16 * 16 * 3, 90);
  auto jpeg = encode_jpeg_rgb(rgb, 16, 16, 90, 1024);
  ASSERT_TRUE(jpeg);
  // The temporary stream closes at the end of this statement, so the whole file is on disk before
  // the backend reads the folder. The upper-case extension must be recognised too.
  std::ofstream(folder_ / "frame.JPG", std::ios::binary).write(reinterpret_cast<const char*>(jpeg->data()),
                                                               static_cast<std::streamsize>(jpeg->size()));
  auto backend = make_folder_backend(folder_);
  ASSERT_TRUE(backend) << backend.error().message;
  auto stream = (*backend)->open({"index:0", 16, 16, 30, "MJPEG"});
  ASSERT_TRUE(stream);
  // Comparing bytes, not pixels, shows that the file is passed on without being encoded again.
  EXPECT_EQ(*(*stream)->capture_frame()->jpeg, *jpeg);
}

TEST_F(FolderCameraTest, TheDescriptionNamesTheFolderInUtf8) {
  // The byte FF never occurs in valid UTF-8, though a Linux file name may contain it.
  const fs::path odd = folder_ / "frames-\xFF";
  fs::create_directories(odd);
  write_ppm("1.ppm", 8, 4, 40);
  fs::copy_file(folder_ / "1.ppm", odd / "1.ppm");
  auto backend = make_folder_backend(odd);
  ASSERT_TRUE(backend) << backend.error().message;
  auto devices = (*backend)->list_devices();
  ASSERT_TRUE(devices);
  // EF BF BD is U+FFFD, the replacement character, standing in for the single invalid byte.
  EXPECT_EQ((*devices)[0].description, "Images of " + folder_.string() + "/frames-\xEF\xBF\xBD");
}

TEST_F(FolderCameraTest, RefusesFoldersItCannotServe) {
  EXPECT_FALSE(make_folder_backend(folder_));  // empty
  write_ppm("a.ppm", 8, 4, 1);
  write_ppm("b.ppm", 4, 4, 1);
  // a.ppm sorts first and sets the size at 8x4; b.ppm, at 4x4, then makes the folder unusable.
  auto mixed = make_folder_backend(folder_);
  ASSERT_FALSE(mixed);
  EXPECT_NE(mixed.error().message.find("the first image is 8x4"), std::string::npos) << mixed.error().message;
  EXPECT_FALSE(make_folder_backend(folder_ / "missing"));
}

TEST(CameraBackendChoice, UnknownSettingsAreRefused) {
  // With no setting at all a backend is still made; only a setting that is present and unknown is
  // an error.
  EXPECT_TRUE(make_camera_backend_from(std::nullopt));
  EXPECT_TRUE(make_camera_backend_from("v4l2"));
  auto wrong = make_camera_backend_from("fake");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message, "KESTRUM_CAMERA_BACKEND must be \"fake:<folder>\" or \"v4l2\", not \"fake\".");
}

TEST(PpmDecoding, RefusesWhatItDoesNotRead) {
  // P3 is the text form of PPM, with samples written as decimal numbers; only the binary P6 form
  // is read.
  const std::string p3 = "P3\n1 1\n255\n0 0 0\n";
  EXPECT_FALSE(decode_ppm(std::vector<std::uint8_t>(p3.begin(), p3.end())));
  const std::string deep = "P6\n1 1\n65535\n\0\0\0\0\0\0";
  EXPECT_FALSE(decode_ppm(std::vector<std::uint8_t>(deep.begin(), deep.end())));
  // A 2 × 2 image needs 12 sample bytes and only 3 follow the header.
  const std::string truncated = "P6\n2 2\n255\nabc";
  EXPECT_FALSE(decode_ppm(std::vector<std::uint8_t>(truncated.begin(), truncated.end())));
}

}  // namespace
}  // namespace kestrum::camera_backend
