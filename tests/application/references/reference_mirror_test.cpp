// The portable reference copies over temp folders: mirroring, commit and rollback of a save;
// restoring the global copy; resolving and recovering at load, with every interruption state
// of a save planted by hand and recovered; legacy references without an identity; identical
// and different backups; links planted in a document folder, which nothing reads or writes
// through.
#include <gtest/gtest.h>

#include <filesystem>

#include "application/references/reference_mirror.hpp"
#include "base/sha256.hpp"
#include "platform/durable_test_support.hpp"
#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"

namespace kestrum::application {
namespace {

namespace fs = std::filesystem;
using platform::testing::list_names;
using platform::testing::read_file;
using platform::testing::write_file;

// The names stand in alphabetical order because the tests compare this vector element by element
// with what list_names answers, so a new portable file has to go in at its sorted place.
const std::vector<std::string> kPortableFiles{"reference_annotated.jpg", "reference_meta.json", "reference_raw.jpg"};

// GoogleTest builds a new fixture for each test, so tests share no folder. The members are public
// because case tables hold captureless lambdas that reach them through a MirrorTest&, which
// protected members would not allow.
class MirrorTest : public ::testing::Test {
 public:
  // A reference whose global files hold texts naming n (the routines never decode).
  model::ReferenceAsset make_reference(int n, bool annotated = true) {
    // Calling this again with the same n writes the same texts over the old ones. Loops use that
    // to undo the damage a previous case did to the global files.
    model::ReferenceAsset asset;
    asset.id = "reference-" + std::to_string(n);
    asset.raw_image_relative_path = asset.id + "/reference_raw.jpg";
    if (annotated) asset.annotated_image_relative_path = asset.id + "/reference_annotated.jpg";
    asset.metadata_relative_path = asset.id + "/reference_meta.json";
    fs::create_directories(root / asset.id);
    write_file(root / asset.id / "reference_raw.jpg", raw_of(n));
    if (annotated) write_file(root / asset.id / "reference_annotated.jpg", "annotated " + std::to_string(n));
    write_file(root / asset.id / "reference_meta.json", "meta " + std::to_string(n));
    // The identity comes from the text and not from the file, so a test that later overwrites or
    // removes the file gets a mismatch against an identity that is still well formed.
    asset.raw_image_sha256 = base::sha256_hex(raw_of(n)).value();
    return asset;
  }
  static std::string raw_of(int n) { return "raw picture " + std::to_string(n); }

  fs::path global(const model::ReferenceAsset& r, const std::string& file) const { return root / r.id / file; }
  fs::path portable(const std::string& file) const { return document / "reference" / file; }

  // Saves as a library save does: mirror, (the document file), commit.
  void save(const model::ReferenceAsset& reference) {
    // The stage has to be committed before it goes out of scope, since a stage dropped uncommitted
    // rolls the copy back. The ASSERT leaves this helper only; the calling test goes on after a
    // failed save.
    auto stage = mirror_portable_reference(ports, reference, document, root);
    ASSERT_TRUE(stage) << stage.error().message;
    stage->commit();
  }
  // Every portable file equals the reference's global one.
  void expect_portable_is(const model::ReferenceAsset& r) {
    // The loop walks the files that are present in the portable folder, so a missing metadata or
    // annotated file goes unnoticed here. Tests for which that matters also compare the listing
    // with kPortableFiles.
    for (const std::string& file : list_names(document / "reference")) {
      EXPECT_EQ(read_file(portable(file)), read_file(global(r, file))) << file;
    }
    // Compared outside the loop as well, so that the raw image is checked even when the listing
    // does not contain it.
    EXPECT_EQ(read_file(portable("reference_raw.jpg")), read_file(global(r, "reference_raw.jpg")));
  }
  std::vector<std::string> entries_ending(const std::string& suffix) {
    return platform::testing::names_ending_with(document, suffix);
  }
  std::expected<void, ReferenceCopyError> recover(model::ReferenceAsset& r) {
    // Recovery takes an optional that it may change, because it fills in a missing identity. The
    // value is therefore copied back into r, also when recovery fails, and the caller sees what
    // was resolved.
    std::optional<model::ReferenceAsset> reference = r;
    auto done = recover_reference_mirrors(ports, reference, document, root);
    r = *reference;
    return done;
  }
  std::expected<void, ReferenceCopyError> restore(const model::ReferenceAsset& r) {
    return restore_reference_from_portable(ports, r, document, root);
  }
  // A backup folder as an interrupted save leaves it, holding `r`'s files.
  fs::path plant_backup(const model::ReferenceAsset& r, char digit) {
    // The name has 11 + 32 + 4 = 47 characters. The digit must be hexadecimal, or recovery does
    // not take the folder for a backup; two backups in one document need different digits.
    const fs::path backup = document / (".reference." + std::string(32, digit) + ".bak");
    fs::create_directories(backup);
    for (const std::string& file : {"reference_raw.jpg", "reference_annotated.jpg", "reference_meta.json"}) {
      // A reference without an annotated image gives a backup of two files. copy_file throws when
      // the target exists, so planting twice under the same digit ends the test.
      if (fs::exists(global(r, file))) fs::copy_file(global(r, file), backup / file);
    }
    return backup;
  }

  // Members are initialised from top to bottom: root and document are computed from temp, and
  // ports is built from uuids. Moving one of them above what it uses would read an object that is
  // not yet constructed.
  platform::testing::TempDir temp;
  fs::path root = temp.path() / "references";
  fs::path document = temp.path() / "recipes" / "Line A";
  platform::RandomUuidSource uuids;
  platform::DurablePorts ports{platform::posix_file_system(), uuids};

  // Only the document folder is made, without a "reference" folder in it, so the first save of a
  // test has no previous copy to set aside.
  void SetUp() override { fs::create_directories(document); }
};

TEST_F(MirrorTest, WithoutAReferenceOrAReferencesRootNothingIsTouched) {
  const auto r = make_reference(1);
  for (const bool has_reference : {false, true}) {
    std::optional<model::ReferenceAsset> reference;
    if (has_reference) reference = r;
    const std::optional<fs::path> no_root;
    // The two passes cover one missing input each: first no reference but a references root, then
    // a reference but no root. Both must succeed as no-ops.
    const std::optional<fs::path> some_root = has_reference ? no_root : std::optional<fs::path>(root);
    auto stage = mirror_portable_reference(ports, reference, document, some_root);
    ASSERT_TRUE(stage);
    // The call succeeds and still hands out a stage, but one with nothing published. Callers can
    // therefore commit or drop it without first asking whether the document has a reference.
    EXPECT_FALSE(stage->published());
    EXPECT_TRUE(restore_reference_from_portable(ports, reference, document, some_root));
    EXPECT_TRUE(recover_reference_mirrors(ports, reference, document, some_root));
    EXPECT_TRUE(resolve_reference_copy(ports, reference, document, some_root));
    EXPECT_TRUE(list_names(document).empty());
  }
}

TEST_F(MirrorTest, ASaveCopiesTheGlobalFilesAndItsCommitLeavesOneCopy) {
  const auto first = make_reference(1);
  auto stage = mirror_portable_reference(ports, first, document, root);
  ASSERT_TRUE(stage) << stage.error().message;
  EXPECT_EQ(stage->published(), document / "reference");
  // There was no earlier copy, so nothing was set aside and the stage has no backup to name.
  EXPECT_FALSE(stage->backup());
  stage->commit();
  EXPECT_EQ(list_names(document / "reference"), kPortableFiles);
  expect_portable_is(first);

  const auto second = make_reference(2);
  auto again = mirror_portable_reference(ports, second, document, root);
  ASSERT_TRUE(again) << again.error().message;
  // Between the mirror and its commit both copies are on disk: the new one as "reference" and the
  // old one in the backup folder. A rollback needs that backup.
  ASSERT_TRUE(again->backup());
  EXPECT_TRUE(fs::is_directory(*again->backup()));
  // ".reference." has 11 characters, the hexadecimal part 32 and ".bak" 4, which makes 47.
  // Recovery finds backups by this form, so the name a save gives and the name recovery accepts
  // must stay in step.
  EXPECT_EQ(again->backup()->filename().string().size(), 47u);
  again->commit();
  // The commit removes the backup; until then the listing would hold two entries.
  EXPECT_EQ(list_names(document), std::vector<std::string>{"reference"});
  expect_portable_is(second);

  // A reference without an annotated image travels as two files.
  const auto plain = make_reference(3, false);
  save(plain);
  // The copy before this one had three files. That the annotated image is gone shows that a save
  // swaps the whole folder instead of copying files over the old ones.
  EXPECT_EQ(list_names(document / "reference"), (std::vector<std::string>{"reference_meta.json", "reference_raw.jpg"}));
  EXPECT_EQ(list_names(document), std::vector<std::string>{"reference"});
}

TEST_F(MirrorTest, AFailedMirrorLeavesThePreviousCopyAndNoStagingFolder) {
  const auto previous = make_reference(1);
  save(previous);
  using Edit = void (*)(model::ReferenceAsset&, const fs::path& root);
  // Each edit spoils a fresh reference in one way, either in the record or in the global files on
  // disk. The expected message tells which check refused it.
  struct Case {
    const char* name;
    Edit edit;
    std::string message;  // "{global}" stands for the reference's global annotated path
  };
  // The id is checked before the paths: in the case with a dot the paths still name "reference-2"
  // and no longer fit the id, yet the answer is about the id. The identity is not trimmed here, so
  // one trailing blank is enough for a refusal.
  const Case cases[] = {
      {"global annotated image missing",
       [](model::ReferenceAsset& r, const fs::path& root) { fs::remove(root / r.id / "reference_annotated.jpg"); },
       "Reference asset '{global}' is missing and cannot be copied into the document."},
      {"empty identity", [](model::ReferenceAsset& r, const fs::path&) { r.raw_image_sha256.clear(); },
       "Reference metadata does not contain a valid SHA-256 content identity."},
      {"identity with blanks", [](model::ReferenceAsset& r, const fs::path&) { r.raw_image_sha256 += " "; },
       "Reference metadata does not contain a valid SHA-256 content identity."},
      {"global raw image replaced",
       [](model::ReferenceAsset& r, const fs::path& root) { write_file(root / r.id / "reference_raw.jpg", "other"); },
       "Reference asset '{raw}' does not match its SHA-256 content identity."},
      {"an id with a dot", [](model::ReferenceAsset& r, const fs::path&) { r.id = "reference.2"; },
       "Reference id contains unsupported characters."},
      {"paths of another reference",
       [](model::ReferenceAsset& r, const fs::path&) { r.raw_image_relative_path = "reference-1/reference_raw.jpg"; },
       "Reference asset path must be a non-empty relative path."},
      {"a path up and out",
       [](model::ReferenceAsset& r, const fs::path&) { r.metadata_relative_path = "../reference-2/reference_meta.json"; },
       "Reference asset path must be a non-empty relative path."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Writing the global files anew in each round brings back the annotated image that one case
    // deletes and the raw image that another replaces.
    auto next = make_reference(2);
    c.edit(next, root);
    std::string expected = c.message;
    if (auto at = expected.find("{global}"); at != std::string::npos) {
      // 8 is the length of "{global}". The path is worked out after the edit because it is built
      // from the id; the cases that use a placeholder leave the id alone.
      expected.replace(at, 8, global(next, "reference_annotated.jpg").string());
    }
    if (auto at = expected.find("{raw}"); at != std::string::npos) {
      // 5 is the length of "{raw}", which stands for the reference's global raw image.
      expected.replace(at, 5, global(next, "reference_raw.jpg").string());
    }
    auto stage = mirror_portable_reference(ports, next, document, root);
    ASSERT_FALSE(stage);
    EXPECT_EQ(stage.error().message, expected);
    // A single entry proves two things at once: no staging folder was left behind, and the
    // previous copy was not left set aside under a backup name.
    EXPECT_EQ(list_names(document), std::vector<std::string>{"reference"});
    expect_portable_is(previous);
  }
}

TEST_F(MirrorTest, RollbackPutsThePreviousCopyBackByteForByte) {
  const auto previous = make_reference(1);
  save(previous);
  const auto next = make_reference(2);
  {
    auto stage = mirror_portable_reference(ports, next, document, root);
    ASSERT_TRUE(stage);
    // The new copy is already in place before the commit. The commit only gives up the way back,
    // which is why the document file can be written between the two steps.
    expect_portable_is(next);
    stage->rollback();
    stage->commit();  // settled: does nothing
  }
  EXPECT_EQ(list_names(document), std::vector<std::string>{"reference"});
  expect_portable_is(previous);
  {
    // Dropped uncommitted: rolled back.
    auto stage = mirror_portable_reference(ports, next, document, root);
    ASSERT_TRUE(stage);
    // Moving hands over the duty to roll back. At the end of the block moved is destroyed first
    // and restores the old copy; the moved-from stage goes after it and must not undo anything a
    // second time.
    PortableReferenceStage moved = std::move(*stage);
  }
  EXPECT_EQ(list_names(document), std::vector<std::string>{"reference"});
  expect_portable_is(previous);

  // The first copy of a document rolled back leaves no copy.
  fs::remove_all(document / "reference");
  { auto stage = mirror_portable_reference(ports, next, document, root); }
  // With no backup to rename back, rolling back means removing the published folder, so the
  // document ends as empty as it began.
  EXPECT_TRUE(list_names(document).empty());
}

TEST_F(MirrorTest, AFailedPublishPutsThePreviousCopyBack) {
  const auto previous = make_reference(1);
  save(previous);
  const auto next = make_reference(2);
  // The rule below counts only renames whose path contains ".tmp". Three files move into the
  // staging folder, and setting the old copy aside goes from "reference" to a ".bak" name and does
  // not count, so the fourth match is the publish.
  platform::FaultInjectingFileSystem faults(platform::posix_file_system());
  // Renames: the three files into the staging folder, the copy set aside, then the publish.
  faults.add_fault(platform::FaultRule{platform::FsOperation::rename, ".tmp", 4, platform::FaultAction::fail,
                                       platform::io_error_from_errno(13)});
  auto stage = mirror_portable_reference(platform::DurablePorts{faults, uuids}, next, document, root);
  ASSERT_FALSE(stage);
  EXPECT_EQ(stage.error().message, "Unable to publish portable reference directory '" +
                                       (document / "reference").string() + "': Permission denied (os error 13).");
  // The old copy had already been set aside when the publish failed, so it must have been renamed
  // back for this to hold.
  expect_portable_is(previous);
  EXPECT_EQ(entries_ending(".tmp").size(), 1u) << "the staging folder stays";
  // Renaming the backup back to "reference" also uses it up, which is why no ".bak" folder is
  // left, while the staging folder remains with the files of the new copy.
  EXPECT_TRUE(entries_ending(".bak").empty());
}

TEST_F(MirrorTest, RestoreBringsBackMissingAndMismatchingGlobalFiles) {
  const auto r = make_reference(1);
  save(r);
  struct Case {
    const char* name;
    // The damage is done to the global folder alone; the portable copy stays whole and is the
    // source of the repair.
    void (*damage)(const fs::path& folder);
  };
  const Case cases[] = {
      {"raw image deleted", [](const fs::path& f) { fs::remove(f / "reference_raw.jpg"); }},
      {"raw image replaced by another picture", [](const fs::path& f) { write_file(f / "reference_raw.jpg", "x"); }},
      {"annotated image deleted", [](const fs::path& f) { fs::remove(f / "reference_annotated.jpg"); }},
      {"the whole folder deleted", [](const fs::path& f) { fs::remove_all(f); }},
  };
  // No save is needed between the cases: each successful restore puts the global folder back in
  // full, which is the starting state of the next one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage(root / r.id);
    ASSERT_TRUE(restore(r));
    expect_portable_is(r);
    // expect_portable_is only shows that both sides are equal. These two lines pin the content
    // itself, so that two equally wrong copies would not pass.
    EXPECT_EQ(read_file(global(r, "reference_raw.jpg")), raw_of(1));
    EXPECT_EQ(read_file(global(r, "reference_meta.json")), "meta 1");
  }
  // With the metadata gone on both sides there is no source left, although the images are fine.
  // The message has to name both places that were tried.
  fs::remove(global(r, "reference_meta.json"));
  fs::remove(portable("reference_meta.json"));
  auto refused = restore(r);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Reference asset '" + global(r, "reference_meta.json").string() +
                                         "' is missing, and portable copy '" +
                                         portable("reference_meta.json").string() + "' is unavailable.");
}

TEST_F(MirrorTest, RecoveryRepairsTheRawImageFromTheSideThatMatches) {
  const auto r = make_reference(1);
  save(r);
  struct Case {
    const char* name;
    // Damage can hit either side here, since recovery works in both directions: the copy whose
    // hash matches the identity repairs the other one.
    void (*damage)(const fs::path& global_folder, const fs::path& portable_folder);
  };
  const Case cases[] = {
      {"global raw image deleted", [](const fs::path& g, const fs::path&) { fs::remove(g / "reference_raw.jpg"); }},
      {"global raw image replaced", [](const fs::path& g, const fs::path&) { write_file(g / "reference_raw.jpg", "x"); }},
      {"portable raw image damaged", [](const fs::path&, const fs::path& p) { write_file(p / "reference_raw.jpg", "x"); }},
      {"portable raw image deleted", [](const fs::path&, const fs::path& p) { fs::remove(p / "reference_raw.jpg"); }},
      {"portable copy deleted", [](const fs::path&, const fs::path& p) { fs::remove_all(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage(root / r.id, document / "reference");
    auto copy = r;
    ASSERT_TRUE(recover(copy));
    // A reference that already has its identity comes back unchanged; only legacy ones are filled
    // in.
    EXPECT_EQ(copy, r);
    EXPECT_EQ(read_file(global(r, "reference_raw.jpg")), raw_of(1));
    EXPECT_EQ(read_file(portable("reference_raw.jpg")), raw_of(1));
    EXPECT_TRUE(restore(r));
    // Recovery may have brought back only the raw image, as after the deletion of the whole
    // portable copy. Saving again gives the next case a complete folder to damage.
    save(r);
  }

  // Both sides get contents that fit neither the identity nor each other, so neither may be used
  // as a source.
  write_file(global(r, "reference_raw.jpg"), "x");
  write_file(portable("reference_raw.jpg"), "y");
  auto copy = r;
  auto both = recover(copy);
  ASSERT_FALSE(both);
  EXPECT_EQ(both.error().message, "No stored reference raw image matches its SHA-256 content identity.");
}

TEST_F(MirrorTest, RecoveryFindsEachInterruptedSaveWhereItWasLeft) {
  const auto previous = make_reference(1);
  const auto next = make_reference(2);
  struct Case {
    const char* name;
    // Plants the folder as the save left it; answers the document's reference.
    model::ReferenceAsset (*plant)(MirrorTest&, const model::ReferenceAsset& previous, const model::ReferenceAsset& next);
    // For a save that was cut short before the document was written this is true: the document
    // still names the previous reference, so that copy must win even over a newer published one.
    bool previous_copy;          // "reference" ends as the previous copy (else as the next)
    // Recovery does not clear staging folders away, so a planted one is expected to be there
    // still.
    std::size_t staging_left;    // ".reference.*.tmp" folders afterwards
    // A planted backup is still there after recovery, even when the copy was taken from it.
    // Recovery thus copies out of a backup instead of renaming it.
    std::size_t backups_left;    // ".reference.*.bak" folders afterwards
  };
  const Case cases[] = {
      {"while copying into the staging folder",
       [](MirrorTest& t, const model::ReferenceAsset& p, const model::ReferenceAsset&) {
         // The previous copy is still in place in this state. The half-filled staging folder
         // beside it must neither be used nor get in the way.
         t.save(p);
         fs::create_directories(t.document / (".reference." + std::string(32, 'e') + ".tmp"));
         write_file(t.document / (".reference." + std::string(32, 'e') + ".tmp") / "reference_raw.jpg", "part");
         return p;
       },
       true, 1, 0},
      {"between setting the previous copy aside and publishing",
       [](MirrorTest& t, const model::ReferenceAsset& p, const model::ReferenceAsset& n) {
         // This state has no "reference" folder at all: the new copy sits under a staging name and
         // the old one under a backup name. Saving and then renaming gives a complete staging
         // folder, which must still lose to the backup.
         t.save(n);  // the new copy, then moved to where the staging folder was
         fs::rename(t.document / "reference", t.document / (".reference." + std::string(32, 'e') + ".tmp"));
         t.plant_backup(p, 'a');
         return p;
       },
       true, 1, 1},
      {"after publishing, before the document (reference changed)",
       [](MirrorTest& t, const model::ReferenceAsset& p, const model::ReferenceAsset& n) {
         // The published copy belongs to the new reference while the returned document reference
         // is the old one. The mismatch sends recovery to the backup.
         t.save(n);
         t.plant_backup(p, 'a');
         return p;
       },
       true, 0, 1},
      {"after publishing, before the document (same reference)",
       [](MirrorTest& t, const model::ReferenceAsset& p, const model::ReferenceAsset&) {
         // Published copy and backup hold the same files here, so the result is the same whichever
         // of them is used.
         t.save(p);
         t.plant_backup(p, 'a');
         return p;
       },
       true, 0, 1},
      {"after the document, before the commit",
       [](MirrorTest& t, const model::ReferenceAsset& p, const model::ReferenceAsset& n) {
         // The document already names the new reference and the published copy fits it, so the
         // older backup must not be brought back.
         t.save(n);
         t.plant_backup(p, 'a');
         return n;
       },
       false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the document folder removes staging and backup folders of the case before, which
    // would otherwise spoil the counts. The global files lie outside it and stay.
    fs::remove_all(document);
    fs::create_directories(document);
    auto reference = c.plant(*this, previous, next);
    ASSERT_TRUE(recover(reference));
    // Recovery runs first because restore takes missing global files from the portable copy, which
    // by then has to be the one the document names.
    ASSERT_TRUE(restore(reference));
    EXPECT_EQ(list_names(document / "reference"), kPortableFiles);
    expect_portable_is(c.previous_copy ? previous : next);
    EXPECT_EQ(entries_ending(".tmp").size(), c.staging_left);
    EXPECT_EQ(entries_ending(".bak").size(), c.backups_left);
  }
}

TEST_F(MirrorTest, BackupsThatHoldTheSameFilesCountAsOne) {
  const auto previous = make_reference(1);
  const auto next = make_reference(2);
  save(next);
  // The published copy is the next one and the document names the previous one, so recovery
  // depends on the backups. Two match, and since their files are equal it does not matter which is
  // taken.
  plant_backup(previous, 'b');
  plant_backup(previous, 'a');
  auto reference = previous;
  ASSERT_TRUE(recover(reference));
  expect_portable_is(previous);

  // Backups that differ in a file the restore takes are ambiguous, and nothing changes.
  save(next);
  write_file(document / (".reference." + std::string(32, 'b') + ".bak") / "reference_meta.json", "edited");
  auto ambiguous = recover(reference);
  ASSERT_FALSE(ambiguous);
  EXPECT_EQ(ambiguous.error().message,
            "Multiple portable reference backups match this document; automatic recovery would be ambiguous.");
  // The refusal comes before anything is written: the published copy is still the newer one.
  expect_portable_is(next);

  // A file present in one backup only is a difference too.
  fs::remove(document / (".reference." + std::string(32, 'b') + ".bak") / "reference_meta.json");
  // Backup "a" has the metadata and "b" does not, while both raw images still match, so there are
  // two candidates that differ and recovery refuses again.
  EXPECT_FALSE(recover(reference));

  // A backup whose raw image is gone (a commit cut short) is no candidate at all.
  fs::remove(document / (".reference." + std::string(32, 'b') + ".bak") / "reference_raw.jpg");
  // Only "a" still has a raw image that fits the identity, so the choice is clear again.
  ASSERT_TRUE(recover(reference));
  expect_portable_is(previous);
}

TEST_F(MirrorTest, OnlyFortySevenCharacterBackupNamesAreBackups) {
  struct Case {
    std::string name;
    bool backup;
  };
  // The wrong names each miss one condition. With 31 or 33 digits the name has 46 or 48
  // characters; the one with "g" keeps 47 but is not hexadecimal. Capital digits are accepted.
  const Case cases[] = {
      {".reference." + std::string(32, 'a') + ".bak", true},
      {".reference." + std::string(16, 'A') + std::string(16, '9') + ".bak", true},
      {".reference." + std::string(31, 'a') + ".bak", false},
      {".reference." + std::string(33, 'a') + ".bak", false},
      {".reference." + std::string(31, 'a') + "g.bak", false},
      {".reference." + std::string(32, 'a') + ".tmp", false},
      {"reference." + std::string(32, 'a') + ".bak", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_portable_backup_name(c.name), c.backup) << c.name;

  // A folder of another name holding the matching copy is not restored from.
  const auto previous = make_reference(1);
  save(make_reference(2));
  const fs::path near = plant_backup(previous, 'a');
  fs::rename(near, document / (".reference." + std::string(31, 'a') + ".bak"));
  auto reference = previous;
  ASSERT_TRUE(recover(reference));
  // The raw image is repaired from the global copy instead; the rest stays the newer copy's.
  EXPECT_EQ(read_file(portable("reference_raw.jpg")), raw_of(1));
  // Metadata of the second reference now lies beside the raw image of the first: without a usable
  // backup, recovery mends the raw image alone and does not swap the folder.
  EXPECT_EQ(read_file(portable("reference_meta.json")), "meta 2");
}

TEST_F(MirrorTest, LegacyReferencesGetTheIdentityBothImagesAgreeOn) {
  auto r = make_reference(1);
  save(r);
  const std::string identity = r.raw_image_sha256;
  struct Case {
    const char* name;
    std::string blank;
  };
  // Both an empty identity and one made of blanks count as missing. Any other text that is not a
  // valid identity is refused instead of being replaced.
  for (const Case& c : {Case{"empty", ""}, Case{"blanks", "  \t"}}) {
    SCOPED_TRACE(c.name);
    std::optional<model::ReferenceAsset> legacy = r;
    legacy->raw_image_sha256 = c.blank;
    ASSERT_TRUE(resolve_reference_copy(ports, legacy, document, root));
    EXPECT_EQ(legacy->raw_image_sha256, identity);
    // The call before has filled the identity in, so it must be blanked again or recovery would
    // not take the legacy path.
    legacy->raw_image_sha256 = c.blank;
    ASSERT_TRUE(recover_reference_mirrors(ports, legacy, document, root));
    EXPECT_EQ(legacy->raw_image_sha256, identity);
  }

  // One copy alone decides.
  fs::remove(portable("reference_raw.jpg"));
  std::optional<model::ReferenceAsset> legacy = r;
  legacy->raw_image_sha256.clear();
  // The portable image was removed above, so the identity comes from the global image alone, and
  // recovery then writes the portable one back from it.
  ASSERT_TRUE(recover_reference_mirrors(ports, legacy, document, root));
  EXPECT_EQ(legacy->raw_image_sha256, identity);
  EXPECT_EQ(read_file(portable("reference_raw.jpg")), raw_of(1));

  // Disagreeing copies cannot be told apart.
  write_file(portable("reference_raw.jpg"), "another picture");
  for (auto routine : {&resolve_reference_copy, &recover_reference_mirrors}) {
    // The identity still holds the value filled in earlier and has to be emptied for each routine.
    // With it in place the disagreement could be settled by hash, and nothing would be refused.
    legacy->raw_image_sha256.clear();
    auto refused = routine(ports, legacy, document, root);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message,
              "Legacy global and portable reference images disagree; content identity cannot be migrated safely.");
  }

  // The sibling files are still there on both sides, but an identity can only be computed from a
  // raw image.
  fs::remove(portable("reference_raw.jpg"));
  fs::remove(global(r, "reference_raw.jpg"));
  legacy->raw_image_sha256.clear();
  auto none = resolve_reference_copy(ports, legacy, document, root);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "Reference raw image is missing from both global and portable storage.");
}

TEST_F(MirrorTest, IdentitiesMatchIgnoringCaseAndAreCheckedForForm) {
  auto r = make_reference(1);
  save(r);
  auto upper = r;
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char& c : upper.raw_image_sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // With the global image gone, recovery has to compare the portable file's hash with the capital
  // identity, so a comparison that minds the case would fail here.
  fs::remove(global(r, "reference_raw.jpg"));
  ASSERT_TRUE(recover(upper));
  EXPECT_TRUE(restore(upper));
  // The returned stage is a temporary that nobody commits, so it rolls the new copy back at the
  // end of this statement.
  EXPECT_TRUE(mirror_portable_reference(ports, upper, document, root));

  auto short_identity = r;
  // 63 digits are neither missing nor valid. Such an identity is not treated as legacy, even
  // though both images are there to compute a new one from.
  short_identity.raw_image_sha256.pop_back();
  auto refused = recover(short_identity);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Reference metadata does not contain a valid SHA-256 content identity.");
}

TEST_F(MirrorTest, NothingIsReadOrWrittenThroughALinkInTheDocumentFolder) {
  const auto r = make_reference(1);
  save(r);

  // A folder where the raw image belongs: not a file, so not replaced.
  fs::remove(portable("reference_raw.jpg"));
  // The global raw image is still good, so recovery has a source; it stops because of what stands
  // at the target.
  fs::create_directory(portable("reference_raw.jpg"));
  auto copy = r;
  auto refused = recover(copy);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "Reference mirror '" + portable("reference_raw.jpg").string() + "' is not a regular file.");

  // "reference" as a link to a folder elsewhere: its files are no copy, and nothing is
  // written into the folder it points to.
  fs::remove_all(document / "reference");
  const fs::path elsewhere = temp.path() / "elsewhere";
  fs::create_directories(elsewhere);
  write_file(elsewhere / "reference_raw.jpg", raw_of(1));
  fs::create_directory_symlink(elsewhere, document / "reference");
  // The one raw image with the right content can now be reached only through the link, so success
  // of either call would mean that the link was followed.
  fs::remove(global(r, "reference_raw.jpg"));
  EXPECT_FALSE(recover(copy));
  EXPECT_FALSE(restore(r));
  // Now there is a good source and the portable side needs a repair, but writing it would go
  // through the link into the other folder.
  write_file(global(r, "reference_raw.jpg"), raw_of(1));
  EXPECT_FALSE(recover(copy));
  EXPECT_EQ(list_names(elsewhere), std::vector<std::string>{"reference_raw.jpg"});

  // A linked raw image in a real folder is no copy either.
  fs::remove(document / "reference");
  // Removing the link left the folder behind it untouched, so its picture can serve as the target
  // of the file link below.
  fs::create_directories(document / "reference");
  fs::create_symlink(elsewhere / "reference_raw.jpg", portable("reference_raw.jpg"));
  fs::remove(global(r, "reference_raw.jpg"));
  EXPECT_FALSE(restore(r));
  // The refused restore must not leave a global image behind, which would look like a good copy at
  // the next load.
  EXPECT_FALSE(fs::exists(global(r, "reference_raw.jpg")));
}

TEST_F(MirrorTest, ACopyReplacesItsTargetWholeOrNotAtAll) {
  const fs::path source = temp.path() / "source.jpg";
  // The "copies" folder does not exist yet, so the first write also shows that missing parent
  // folders are created.
  const fs::path target = temp.path() / "copies" / "target.jpg";
  write_file(source, "new content");
  ASSERT_TRUE(write_reference_asset(ports, source, target));
  EXPECT_EQ(read_file(target), "new content");
  write_file(source, "newer content");
  ASSERT_TRUE(write_reference_asset(ports, source, target));
  EXPECT_EQ(read_file(target), "newer content");
  // Neither the temporary file nor the set-aside old version remains after a successful
  // replacement.
  EXPECT_EQ(list_names(target.parent_path()), std::vector<std::string>{"target.jpg"});

  // The publish fails: the previous file is renamed back, the temporary stays.
  platform::FaultInjectingFileSystem faults(platform::posix_file_system());
  // The first rename with ".tmp" in its path is the one that moves the finished temporary onto the
  // target. By then the old file has been set aside and has to be brought back.
  faults.add_fault(platform::FaultRule{platform::FsOperation::rename, ".tmp", 1, platform::FaultAction::fail,
                                       platform::io_error_from_errno(28)});
  write_file(source, "lost content");
  auto failed = write_reference_asset(platform::DurablePorts{faults, uuids}, source, target);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message,
            "Unable to publish reference asset '" + target.string() + "': No space left on device (os error 28).");
  EXPECT_EQ(read_file(target), "newer content");
  const auto names = list_names(target.parent_path());
  ASSERT_EQ(names.size(), 2u);
  // The temporary comes first in the listing because "." sorts before "t".
  EXPECT_TRUE(names[0].starts_with(".target.jpg.") && names[0].ends_with(".tmp")) << names[0];

  auto missing = write_reference_asset(ports, temp.path() / "none", target);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "Unable to open reference asset '" + (temp.path() / "none").string() +
                                         "': No such file or directory (os error 2)");
  // A bare file name has an empty parent path, so there is no folder to put the temporary file in.
  auto bare = write_reference_asset(ports, source, "target.jpg");
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error().message, "Reference target 'target.jpg' has no parent.");
}

}  // namespace
}  // namespace kestrum::application
