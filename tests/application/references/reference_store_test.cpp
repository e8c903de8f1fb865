// The reference store: a capture's asset and its three files, the checks that come before
// anything is written, each failing file-system step with its code, message and clean-up,
// and the checks of a read (identity, paths, header size, decoding) with their codes.
#include <gtest/gtest.h>

#include "application/references/annotate_reference_image.hpp"
#include "application/references/create_reference_asset.hpp"
#include "application/references/load_reference_asset.hpp"
#include "application/references/reference_fixture.hpp"
#include "application/references/validate_reference_asset_path.hpp"
#include "application/references/verify_reference_image_hash.hpp"
#include "base/sha256.hpp"
#include "camera_backend/jpeg/encode_report_jpeg.hpp"
#include "camera_backend/jpeg/jpeg_codec.hpp"
#include "records/reference.hpp"

namespace kestrum::application {
namespace {

using namespace testing;
using model::CommandError;
using platform::FsOperation;

// The value() call throws if hashing fails, which ends the test at that point instead of comparing
// an empty identity.
std::string sha(const std::vector<std::uint8_t>& bytes) { return base::sha256_hex(bytes).value(); }

TEST(CreateReferenceAsset, StoresTheFrameAsCapturedWithItsAnnotationAndMetadata) {
  StoreFixture f;
  // Both regions fit the 64 × 48 frame, and "b" reaches exactly to its lower right corner: 30 + 34
  // = 64 and 20 + 28 = 48.
  auto capture = f.capture({named_roi("a", 2, 3, 10, 8), named_roi("b", 30, 20, 34, 28)});
  capture.camera_name = "  Bench cam \t";
  // U+2003 is an em space of three bytes in UTF-8, so trimming has to know Unicode blanks and not
  // just the ASCII ones. The blanks inside "64 x 48" must survive.
  capture.requested_resolution = "\u2003 64 x 48 ";
  auto asset = create_reference_asset(capture, f.store);
  ASSERT_TRUE(asset) << asset.error().message;

  const std::string id = nth_reference_id(1);
  EXPECT_EQ(asset->id, id);
  EXPECT_EQ(asset->id.size(), 42u);
  EXPECT_EQ(asset->created_at_ms, kCaptureTime);
  EXPECT_EQ(asset->camera_name, "Bench cam");
  EXPECT_EQ(asset->requested_resolution, "64 x 48");
  EXPECT_EQ(asset->frame_size, (model::Size{kFrameWidth, kFrameHeight}));
  EXPECT_EQ(asset->raw_image_relative_path, id + "/reference_raw.jpg");
  // The identity is the hash of the JPEG bytes as captured, not of decoded pixels, so the stored
  // file must never be re-encoded.
  EXPECT_EQ(asset->raw_image_sha256, sha(f.jpeg));
  EXPECT_EQ(asset->annotated_image_relative_path, id + "/reference_annotated.jpg");
  EXPECT_EQ(asset->metadata_relative_path, id + "/reference_meta.json");
  EXPECT_EQ(asset->rois, capture.rois);

  EXPECT_EQ(f.folders(), std::vector<std::string>{id});
  EXPECT_EQ(f.disk.read_file(f.root / id / "reference_raw.jpg").value(), as_string(f.jpeg));
  // The annotation is compared byte for byte with a second run of the drawing routine on the same
  // input, which holds as long as drawing and encoding give the same bytes each time.
  EXPECT_EQ(f.disk.read_file(f.root / id / "reference_annotated.jpg").value(),
            as_string(annotate_reference_image(f.jpeg, capture.rois).value()));
  const std::string meta = f.disk.read_file(f.root / id / "reference_meta.json").value();
  EXPECT_EQ(meta, records::to_json_pretty(*asset).value() + "\n");
  // Exactly one newline closes the file. Checking both conditions catches a serialiser that starts
  // adding its own.
  EXPECT_TRUE(meta.ends_with("}\n") && !meta.ends_with("\n\n"));
  // Reading the metadata back must give an equal asset, so a field that is written but not read,
  // or the reverse, shows up here.
  EXPECT_EQ(records::from_json_slice<model::ReferenceAsset>(meta).value(), *asset);

  // Every new entry is flushed with its folder: the capture outlives a power cut.
  f.disk.power_cut();
  // What was not flushed may be lost at the simulated power cut. File contents need their own
  // flush and new names need one of their folder, so leaving out either would show here.
  EXPECT_EQ(f.disk.read_file(f.root / id / "reference_raw.jpg").value(), as_string(f.jpeg));
  EXPECT_EQ(f.disk.read_file(f.root / id / "reference_meta.json").value(), meta);

  // A second capture gets a new id and folder; blank texts are stored empty.
  capture.camera_name = "   ";
  auto second = create_reference_asset(capture, f.store);
  ASSERT_TRUE(second);
  // The same capture stored twice gives two separate assets; ids are not derived from the picture.
  EXPECT_EQ(second->id, nth_reference_id(2));
  EXPECT_EQ(second->camera_name, "");
}

TEST(CreateReferenceAsset, WithoutRoisTheAnnotationIsTheRawPictureReencoded) {
  StoreFixture f;
  auto asset = create_reference_asset(f.capture({}), f.store);
  ASSERT_TRUE(asset);
  EXPECT_TRUE(asset->rois.empty());
  // With nothing to draw, the annotated image is still decoded and encoded again. It is therefore
  // not a byte copy of the raw file, and the expected bytes are made the same way.
  auto decoded = camera_backend::decode_jpeg_rgb(f.jpeg).value();
  EXPECT_EQ(f.disk.read_file(f.root / asset->id / "reference_annotated.jpg").value(),
            as_string(camera_backend::encode_report_jpeg(decoded).value()));
}

TEST(CreateReferenceAsset, RefusesBadFramesAndRoisBeforeWritingAnything) {
  struct Case {
    const char* name;
    std::uint32_t width, height;
    bool empty_jpeg;
    std::vector<model::NamedRoi> rois;
    CommandError error;
  };
  // The order of checks matters: a zero size is reported before an empty image. For the bounds, 55
  // + 10 = 65 is one beyond the width of 64. In 32 bits 4294967290 + 10 would wrap to 4 and seem
  // to fit, so the sum must not overflow unnoticed.
  const Case cases[] = {
      {"zero width", 0, 720, false, {}, {"reference_frame_size_invalid", "Reference frame size must be greater than zero."}},
      {"zero height, even with no image", 64, 0, true, {}, {"reference_frame_size_invalid", "Reference frame size must be greater than zero."}},
      {"empty image", 64, 48, true, {}, {"reference_frame_empty", "Reference frame image is empty."}},
      {"ROI too small", 64, 48, false, {named_roi("a", 0, 0, 4, 10)}, {"roi_too_small", "ROI must be at least 5 × 5 pixels."}},
      {"ROI one pixel beyond", 64, 48, false, {named_roi("a", 0, 0, 10, 10), named_roi("b", 55, 0, 10, 10)},
       {"roi_out_of_bounds", "ROI must stay inside the 64 × 48 frame."}},
      {"ROI beyond 32 bits", 64, 48, false, {named_roi("a", 4294967290u, 0, 10, 10)},
       {"roi_out_of_bounds", "ROI exceeds the frame bounds."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFixture f;
    auto capture = f.capture(c.rois);
    // The size is set after the capture is built, so the declared size can differ from that of the
    // picture. These checks look at the declared values.
    capture.width = c.width;
    capture.height = c.height;
    if (c.empty_jpeg) capture.jpeg.clear();
    auto refused = create_reference_asset(capture, f.store);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), c.error);
    EXPECT_TRUE(f.folders().empty());
    // An empty log is stronger than an empty folder list: it also rules out files that were
    // written and then cleaned up.
    EXPECT_TRUE(f.faults.log().empty()) << "the disk was touched";
  }
  // A ROI that ends exactly at the frame's edge is inside.
  StoreFixture f;
  // The region ends at 54 + 10 = 64 and 38 + 10 = 48, equal to the frame size, so the bounds
  // comparison has to admit equality.
  EXPECT_TRUE(create_reference_asset(f.capture({named_roi("edge", 54, 38, 10, 10)}), f.store));
}

// Gives an asset that passes every check of a write: its files lie in the folder of its own id and
// its identity fits the fixture's picture. Tests then spoil one part of it, so a refusal can be
// put down to that part.
model::ReferenceAsset asset_for(const StoreFixture& f, const std::string& id = nth_reference_id(9)) {
  model::ReferenceAsset asset;
  asset.id = id;
  asset.frame_size = {kFrameWidth, kFrameHeight};
  asset.raw_image_relative_path = id + "/reference_raw.jpg";
  asset.raw_image_sha256 = sha(f.jpeg);
  asset.annotated_image_relative_path = id + "/reference_annotated.jpg";
  asset.metadata_relative_path = id + "/reference_meta.json";
  return asset;
}

TEST(FileReferenceStoreWrite, RefusesAnAssetThatDoesNotNameItsOwnFilesBeforeWritingAnything) {
  const std::string id = nth_reference_id(9);
  using Edit = void (*)(model::ReferenceAsset&);
  struct Case {
    const char* name;
    Edit edit;
    CommandError error;
  };
  const CommandError kPath{"reference_path_invalid", "Reference asset path must be a non-empty relative path."};
  const CommandError kMissing{"reference_hash_missing", "Reference metadata does not contain a valid SHA-256 content identity."};
  // A malformed identity and a well-formed one of another picture get different codes. The path
  // cases go from single bad paths to sets that agree with each other but not with the id, so
  // sharing one folder is not enough.
  const Case cases[] = {
      {"identity of 63 digits", [](model::ReferenceAsset& a) { a.raw_image_sha256.pop_back(); }, kMissing},
      {"no identity", [](model::ReferenceAsset& a) { a.raw_image_sha256.clear(); }, kMissing},
      {"another picture's identity", [](model::ReferenceAsset& a) { a.raw_image_sha256.assign(64, 'a'); },
       {"reference_hash_mismatch", "Reference image bytes do not match the content identity stored in metadata."}},
      {"empty raw path", [](model::ReferenceAsset& a) { a.raw_image_relative_path.clear(); }, kPath},
      {"absolute raw path", [](model::ReferenceAsset& a) { a.raw_image_relative_path = "/etc/reference_raw.jpg"; }, kPath},
      {"raw path up and out", [](model::ReferenceAsset& a) { a.raw_image_relative_path = "../x/reference_raw.jpg"; }, kPath},
      {"no metadata path", [](model::ReferenceAsset& a) { a.metadata_relative_path.reset(); },
       {"reference_metadata_path_missing", "Reference metadata path is missing."}},
      {"raw image in the root itself",
       [](model::ReferenceAsset& a) {
         a.raw_image_relative_path = "reference_raw.jpg";
         a.metadata_relative_path = "reference_meta.json";
         // Without the annotated path, the two remaining files do share one folder, namely the
         // root. What is refused is that they have no folder of their own.
         a.annotated_image_relative_path.reset();
       },
       kPath},
      {"metadata in another folder", [](model::ReferenceAsset& a) { a.metadata_relative_path = "other/reference_meta.json"; },
       {"reference_path_invalid", "Reference image and metadata must share one asset directory."}},
      {"annotated image in another folder",
       [](model::ReferenceAsset& a) { a.annotated_image_relative_path = "other/reference_annotated.jpg"; },
       {"reference_path_invalid", "Reference images and metadata must share one asset directory."}},
      {"files of another folder than the id",
       [](model::ReferenceAsset& a) {
         // All three paths move together, so the check for a shared folder passes and the
         // comparison with the id is what refuses them.
         a.raw_image_relative_path = "reference-other/reference_raw.jpg";
         a.metadata_relative_path = "reference-other/reference_meta.json";
         a.annotated_image_relative_path = "reference-other/reference_annotated.jpg";
       },
       kPath},
      {"files under other names", [](model::ReferenceAsset& a) { a.metadata_relative_path = a.id + "/notes.json"; }, kPath},
      {"an id the rule refuses",
       [](model::ReferenceAsset& a) {
         // The paths are changed along with the id and fit it, so the refusal comes from the form
         // of the id. A write answers it with the path code, while a read has a code of its own
         // for a bad id.
         a.id = "ref.1";
         a.raw_image_relative_path = "ref.1/reference_raw.jpg";
         a.metadata_relative_path = "ref.1/reference_meta.json";
         a.annotated_image_relative_path = "ref.1/reference_annotated.jpg";
       },
       kPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFixture f;
    model::ReferenceAsset asset = asset_for(f, id);
    c.edit(asset);
    auto refused = f.store.write(asset, f.jpeg);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), c.error);
    // Every check comes before the first file-system call, so a refused write has nothing to clean
    // up.
    EXPECT_TRUE(f.faults.log().empty()) << "the disk was touched";
  }
}

TEST(FileReferenceStoreWrite, EachFailingStepAnswersItsCodeAndRemovesWhatTheCallWrote) {
  const std::string id = nth_reference_id(9);
  const std::string folder = "/data/references/" + id;
  const std::string raw = folder + "/reference_raw.jpg";
  const std::string annotated = folder + "/reference_annotated.jpg";
  const std::string meta = folder + "/reference_meta.json";
  struct Case {
    const char* name;
    FsOperation operation;
    // Counts the operations that match both the kind and the path filter, starting at 1.
    int nth;
    // Empty places no limit on the path. With the id, flushes of the root are not counted, so the
    // first match is the flush of the reference folder after the raw image.
    std::string path_contains;
    CommandError error;
    // Steps on the raw image that fail once it exists leave that file behind. From the annotated
    // image on, a failure removes the raw image as well.
    std::vector<std::string> left;  // files of the reference folder afterwards
  };
  const std::string eio = ": Input/output error (os error 5)";
  // The files are written in the order raw, annotated, metadata, so the second exclusive creation
  // belongs to the annotated image and the third write to the metadata. Changing that order in the
  // store means renumbering these cases.
  const Case cases[] = {
      {"create the folder", FsOperation::mkdir, 1, "", {"reference_directory_failed", "Unable to create reference directory '" + folder + "'" + eio}, {}},
      {"flush the root", FsOperation::sync_directory, 1, "", {"reference_directory_failed", "Unable to create reference directory '" + folder + "'" + eio}, {}},
      {"create the raw image", FsOperation::create_exclusive, 1, "", {"reference_write_failed", "Unable to create reference image '" + raw + "'" + eio}, {}},
      {"write the raw image", FsOperation::write, 1, "", {"reference_write_failed", "Unable to write reference image '" + raw + "'" + eio}, {"reference_raw.jpg"}},
      {"flush the raw image", FsOperation::fsync, 1, "", {"reference_write_failed", "Unable to sync reference image '" + raw + "'" + eio}, {"reference_raw.jpg"}},
      {"close the raw image", FsOperation::close, 1, "", {"reference_write_failed", "Unable to write reference image '" + raw + "'" + eio}, {"reference_raw.jpg"}},
      {"flush the raw image's folder", FsOperation::sync_directory, 1, id, {"reference_write_failed", "Unable to sync reference image '" + raw + "'" + eio}, {"reference_raw.jpg"}},
      {"create the annotated image", FsOperation::create_exclusive, 2, "", {"reference_write_failed", "Unable to write annotated reference image '" + annotated + "'" + eio}, {}},
      {"flush the annotated image", FsOperation::fsync, 2, "", {"reference_write_failed", "Unable to write annotated reference image '" + annotated + "'" + eio}, {}},
      {"write the metadata", FsOperation::write, 3, "", {"reference_write_failed", "Unable to write reference metadata '" + meta + "'" + eio}, {}},
      {"flush the metadata's folder", FsOperation::sync_directory, 3, id, {"reference_write_failed", "Unable to write reference metadata '" + meta + "'" + eio}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFixture f;
    // errno 5 is EIO, whose text is the one that eio appends to each expected message.
    f.faults.add_fault(platform::FaultRule{c.operation, c.path_contains, c.nth, platform::FaultAction::fail,
                                           platform::io_error_from_errno(5)});
    auto failed = f.store.write(asset_for(f, id), f.jpeg);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), c.error);
    EXPECT_EQ(f.files_of(id), c.left);
    // After a failure past the raw image nothing of the call is left: the same asset can be
    // written again.
    if (c.left.empty() && c.operation != FsOperation::mkdir) EXPECT_TRUE(f.store.write(asset_for(f, id), f.jpeg));
  }
}

TEST(FileReferenceStoreWrite, NeverReplacesAnExistingFileAndWritesTwoFilesWithoutAnAnnotation) {
  StoreFixture f;
  model::ReferenceAsset asset = asset_for(f);
  ASSERT_TRUE(f.store.write(asset, f.jpeg));
  const std::string meta = f.disk.read_file(f.root / asset.id / "reference_meta.json").value();
  // The raw image is created exclusively, so the second write stops at its first file with errno
  // 17, EEXIST, before the other two are touched.
  auto again = f.store.write(asset, f.jpeg);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code, "reference_write_failed");
  EXPECT_EQ(again.error().message, "Unable to create reference image '" + (f.root / asset.id / "reference_raw.jpg").string() +
                                       "': File exists (os error 17)");
  // All three files are still there. Clean-up after a failure covers what the same call wrote, not
  // files it found.
  EXPECT_EQ(f.files_of(asset.id),
            (std::vector<std::string>{"reference_annotated.jpg", "reference_meta.json", "reference_raw.jpg"}));
  EXPECT_EQ(f.disk.read_file(f.root / asset.id / "reference_meta.json").value(), meta);

  model::ReferenceAsset plain = asset_for(f, nth_reference_id(10));
  plain.annotated_image_relative_path.reset();
  ASSERT_TRUE(f.store.write(plain, f.jpeg));
  EXPECT_EQ(f.files_of(plain.id), (std::vector<std::string>{"reference_meta.json", "reference_raw.jpg"}));
  // A missing annotation is no error when reading, since only the raw image is needed.
  auto loaded = f.store.read(plain);
  ASSERT_TRUE(loaded) << loaded.error().message;
}

TEST(FileReferenceStoreRead, AnswersTheDecodedPixelsOfTheStoredPictureAsCaptured) {
  StoreFixture f;
  auto asset = create_reference_asset(f.capture(), f.store).value();
  auto loaded = load_reference_asset(f.store, asset);
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_EQ(loaded->asset, asset);
  // The pixels are compared with a decoding of the captured bytes, which shows that the raw image
  // is read and not the annotated one, whose pixels have been encoded a second time.
  EXPECT_EQ(loaded->rgb, camera_backend::decode_jpeg_rgb(f.jpeg).value().bytes);
  // Three bytes for each pixel without padding: 64 × 48 × 3 = 9216.
  EXPECT_EQ(loaded->rgb.size(), std::size_t{kFrameWidth} * kFrameHeight * 3);

  // The identity compares ignoring case and surrounding blanks.
  model::ReferenceAsset shouted = asset;
  for (char& c : shouted.raw_image_sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Blanks around a valid identity are tolerated on reading, whereas the mirror refuses an
  // identity with a trailing blank.
  shouted.raw_image_sha256 = "  " + shouted.raw_image_sha256 + "\n";
  EXPECT_TRUE(f.store.read(shouted));
  // Only the raw image is read.
  for (const auto& record : f.faults.log()) {
    // The annotated image and the metadata are not opened, so damage to either of them cannot make
    // a read fail.
    if (record.operation == FsOperation::read_file) EXPECT_EQ(record.path.filename(), "reference_raw.jpg");
  }
}

TEST(FileReferenceStoreRead, ChecksTheIdentityAndTheDeclaredSizeBeforeDecoding) {
  const std::string id = nth_reference_id(9);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> stored;  // the file's bytes (its identity is taken from them)
    // When true, the identity is computed from the stored bytes, so the hash check passes and the
    // checks after it are reached. When false, it belongs to the intact picture and the hash check
    // has to refuse.
    bool identity_of_stored;
    model::Size frame_size;
    std::string code;
    std::string message;  // exact, or a prefix for decoder texts
    bool prefix_only;
  };
  const auto picture = kestrum::testing::gradient_jpeg(kFrameWidth, kFrameHeight);
  auto changed = picture;
  // Flipping one bit in the middle keeps the length the same, so only the hash can tell the
  // difference.
  changed[changed.size() / 2] ^= 0x01;
  const std::string path = "/data/references/" + id + "/reference_raw.jpg";
  // The forged header claims 60000 × 60000 pixels, which would take 60000 × 60000 × 3 =
  // 10,800,000,000 bytes once decoded. Comparing the header with the metadata first refuses it
  // without that allocation. An empty code marks the case that may end either way.
  const Case cases[] = {
      {"one changed byte", changed, false, {kFrameWidth, kFrameHeight}, "reference_hash_mismatch",
       "Reference image bytes do not match the content identity stored in metadata.", false},
      {"metadata of another size", picture, true, {1920, 1080}, "reference_frame_mismatch",
       "Reference image is 64 × 48, but metadata expects 1920 × 1080.", false},
      {"a forged 60000 x 60000 header", kestrum::testing::with_claimed_size(picture, 60000, 60000), true,
       {kFrameWidth, kFrameHeight}, "reference_frame_mismatch",
       "Reference image is 60000 × 60000, but metadata expects 64 × 48.", false},
      {"no JPEG at all", as_bytes("not a picture"), true, {kFrameWidth, kFrameHeight}, "reference_image_invalid",
       "Reference image '" + path + "' cannot be decoded: ", true},
      {"a JPEG cut after its header", std::vector<std::uint8_t>(picture.begin(), picture.begin() + picture.size() / 3),
       true, {kFrameWidth, kFrameHeight}, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFixture f;
    // The folders are made one level at a time, parents first, and the file is put on the disk
    // directly, because the store's own write would refuse contents that do not match the asset.
    ASSERT_TRUE(f.disk.mkdir("/data"));
    ASSERT_TRUE(f.disk.mkdir("/data/references"));
    ASSERT_TRUE(f.disk.mkdir("/data/references/" + id));
    auto file = f.disk.create_exclusive(path).value();
    ASSERT_TRUE(f.disk.write(file, as_string(c.stored)));
    ASSERT_TRUE(f.disk.close(file));
    model::ReferenceAsset asset = asset_for(f, id);
    asset.frame_size = c.frame_size;
    asset.raw_image_sha256 = c.identity_of_stored ? sha(c.stored) : sha(picture);
    auto read = load_reference_asset(f.store, asset);
    if (c.code.empty()) {
      // A truncated stream decodes as far as it goes (the codec's own leniency); it never
      // answers pixels of another size.
      if (read) EXPECT_EQ(read->rgb.size(), std::size_t{kFrameWidth} * kFrameHeight * 3);
      continue;
    }
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, c.code);
    // The end of a decoder message comes from the JPEG library, so only the part written by the
    // store is compared.
    if (c.prefix_only) {
      EXPECT_TRUE(read.error().message.starts_with(c.message)) << read.error().message;
    } else {
      EXPECT_EQ(read.error().message, c.message);
    }
  }
}

TEST(FileReferenceStoreRead, RefusesIdsAndPathsAndAnswersTheReadFailure) {
  StoreFixture f;
  struct Case {
    const char* name;
    std::string id;
    // A "-" stands for a path that really is empty, since an empty string here already means the
    // path that goes with the id.
    std::string raw_path;  // empty: the id's own
    CommandError error;
  };
  // 96 characters is the longest id accepted: this one gets past the checks and fails only at the
  // disk, while 97 are refused.
  const std::string longest(96, 'a');
  const CommandError kId{"reference_id_invalid", "Reference id contains unsupported characters."};
  const CommandError kPath{"reference_path_invalid", "Reference asset path must be a non-empty relative path."};
  // The case with an empty id has a path of its own, so that the answer is clearly about the id.
  // All cases but the last are refused by the checks; the last reports the error of the read
  // itself.
  const Case cases[] = {
      {"97 characters", std::string(97, 'a'), "", kId},
      {"empty id", "", "x/reference_raw.jpg", kId},
      {"a dot", "reference.1", "", kId},
      {"a blank", "reference 1", "", kId},
      {"empty path", "reference-1", "-", kPath},
      {"absolute path", "reference-1", "/reference-1/reference_raw.jpg", kPath},
      {"dot-dot first", "reference-1", "../reference-1/reference_raw.jpg", kPath},
      {"another reference's image", "reference-1", "reference-2/reference_raw.jpg", kPath},
      {"an empty component", "reference-1", "reference-1//reference_raw.jpg", kPath},
      {"96 characters, nothing stored", longest, "",
       {"reference_read_failed", "Unable to read reference image '/data/references/" + longest +
                                     "/reference_raw.jpg': No such file or directory (os error 2)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::ReferenceAsset asset = asset_for(f);
    asset.id = c.id;
    asset.raw_image_relative_path = c.raw_path.empty() ? c.id + "/reference_raw.jpg" : c.raw_path == "-" ? "" : c.raw_path;
    auto read = load_reference_asset(f.store, asset);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), c.error);
  }
}

TEST(ReferenceAssetPath, AcceptsPlainNamesOnly) {
  struct Case {
    const char* relative;
    bool accepted;
  };
  // Each component must be a plain name. std::filesystem walks "a//b" as "a" and "b", so an empty
  // component in the middle has to be found in the text and not by walking the path.
  const Case cases[] = {
      {"a/b.jpg", true}, {"a", true}, {"a/b/c", true},   {"", false},  {"/a", false},  {"./a", false},
      {"a/./b", false},  {"../a", false}, {"a/..", false}, {"a//b", false}, {"a/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    auto full = validate_reference_asset_path("/root", c.relative);
    EXPECT_EQ(full.has_value(), c.accepted);
    // On success the answer is the root joined with the relative path, unchanged, ready to be
    // opened.
    if (full) EXPECT_EQ(*full, platform::Path("/root") / c.relative);
    if (!full) {
      EXPECT_EQ(full.error().code, "reference_path_invalid");
    }
  }
}

TEST(ReferenceImageHash, ComparesTheTrimmedIdentityIgnoringCase) {
  const std::vector<std::uint8_t> bytes = as_bytes("abc");
  const std::string lower = sha(bytes);
  std::string upper = lower;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string identity;
    std::string code;  // empty: matches
  };
  // A wrong length or a digit outside the hexadecimal range counts as a missing identity;
  // replacing the first character by a final "g" keeps 64 characters but breaks the form. A
  // well-formed identity of other bytes is a mismatch.
  const Case cases[] = {
      {lower, ""},
      {upper, ""},
      {" " + lower + "\t", ""},
      {lower.substr(1), "reference_hash_missing"},
      {"", "reference_hash_missing"},
      {lower.substr(1) + "g", "reference_hash_missing"},
      {std::string(64, '0'), "reference_hash_mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identity);
    auto checked = verify_reference_image_hash(c.identity, bytes);
    // A match is turned into an empty string, so that matching and refused cases can share one
    // comparison.
    EXPECT_EQ(checked ? std::string() : checked.error().code, c.code);
  }
}

}  // namespace
}  // namespace kestrum::application
