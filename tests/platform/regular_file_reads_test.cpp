// Every read of the port takes only a regular file and never waits: a FIFO without a writer,
// a socket, a link to a device that never ends and a folder are refused by `open`,
// `open_no_follow` and `read_file` alike, on the real file system and through the fault
// injector; the power-cut model, which knows only files and folders, refuses a folder the same.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/crash_model_file_system.hpp"
#include "platform/durable_test_support.hpp"
#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"

namespace kestrum::platform {
namespace {

namespace fs = std::filesystem;

// A listening Unix socket bound to `path`; closed (its name stays) when the test ends.
class BoundSocket {
 public:
  // A constructor cannot return a failure, so the outcome is kept in bound_ and the fixture
  // asserts it before any test body runs.
  explicit BoundSocket(const fs::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds; the address was zeroed, so the last byte
    // stays as the terminator.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // Binding is what creates the socket's name in the folder. It is skipped when no descriptor
    // was obtained.
    bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~BoundSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

// What one read answered: the bytes, or the error's code and text.
struct Answer {
  bool ok = false;
  std::string bytes;
  // Stays at its default on success, as the bytes stay empty on failure, because the tests compare
  // all three fields whatever the outcome.
  IoError error;
};

using Read = std::function<Answer(FileSystem&, const Path&)>;

Answer read_whole(FileSystem& file_system, const Path& path) {
  auto bytes = file_system.read_file(path);
  if (!bytes) return Answer{false, {}, bytes.error()};
  return Answer{true, std::move(*bytes), {}};
}

// Takes the result of either way of opening, so both share one loop. A failed open is handed on
// with its own error and nothing is read or closed.
Answer read_opened(FileSystem& file_system, std::expected<FileHandle, IoError> file) {
  if (!file) return Answer{false, {}, file.error()};
  std::string bytes;
  char buffer[4096];
  for (;;) {
    auto got = file_system.read(*file, buffer);
    // Zero bytes mean the end of the file. "abc" takes two rounds: the first gets 3 bytes, the
    // second gets 0 and leaves the loop.
    if (!got || *got == 0) break;
    // The length is passed because the buffer has no terminator and may hold bytes of an earlier
    // round.
    bytes.append(buffer, *got);
  }
  (void)file_system.close(*file);
  return Answer{true, std::move(bytes), {}};
}

Answer open_and_read(FileSystem& file_system, const Path& path) {
  return read_opened(file_system, file_system.open(path));
}

Answer open_no_follow_and_read(FileSystem& file_system, const Path& path) {
  return read_opened(file_system, file_system.open_no_follow(path));
}

// A folder keeps the system's own error and does not share the one for FIFOs, sockets and devices.
const IoError kIsDirectory = io_error_from_errno(EISDIR);

class RegularFileReadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::write_file(dir() / "file", "bytes");
    fs::create_symlink(dir() / "file", dir() / "link-to-file");
    ASSERT_EQ(::mkfifo((dir() / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir() / "fifo", dir() / "link-to-fifo");
    // /dev/zero never reaches an end, so a read that accepted it would go on without stopping.
    fs::create_symlink("/dev/zero", dir() / "link-to-device");
    fs::create_directory(dir() / "folder");
    ASSERT_TRUE(socket_.bound()) << std::strerror(errno);
  }

  fs::path dir() const { return temp_.path(); }

  testing::TempDir temp_;
  // Declared after temp_, so that the folder exists before the socket is bound in it and the
  // descriptor is closed before temp_ is destroyed.
  BoundSocket socket_{temp_.path() / "socket"};
};

TEST_F(RegularFileReadsTest, OnlyARegularFileIsReadAndNothingElseIsWaitedFor) {
  PosixFileSystem posix;
  FaultInjectingFileSystem faults{posix};
  const Answer file{true, "bytes", {}};
  const Answer not_regular{false, {}, not_regular_file_error()};
  const Answer folder{false, {}, kIsDirectory};
  struct Case {
    const char* name;
    Answer followed;    // open and read_file
    Answer unfollowed;  // open_no_follow
  };
  // "link-to-file" is the one row whose columns differ: following the link reaches a regular file,
  // while the open that follows none meets the link itself.
  const Case cases[] = {
      {"file", file, file},
      {"link-to-file", file, not_regular},
      {"fifo", not_regular, not_regular},
      {"link-to-fifo", not_regular, not_regular},
      {"socket", not_regular, not_regular},
      {"link-to-device", not_regular, not_regular},
      {"folder", folder, folder},
  };
  struct Port {
    const char* name;
    // A reference, so both file systems are used through their common base without a copy.
    FileSystem& file_system;
  };
  // The injector has no rule here, so it must answer exactly as the file system below it.
  for (const Port& port : {Port{"posix", posix}, Port{"fault injecting", faults}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(port.name) + ": " + c.name);
      const Path path = dir() / c.name;
      // The first pair spells out its type so that the plain functions convert to Read. The
      // expected answer is held by reference into the table, which outlives the loop.
      for (const auto& [read, expected] : {std::pair<Read, const Answer&>{read_whole, c.followed},
                                           {open_and_read, c.followed},
                                           {open_no_follow_and_read, c.unfollowed}}) {
        // If a FIFO were opened with waiting, the test would hang at this call and not fail at a
        // check below.
        const Answer got = read(port.file_system, path);
        EXPECT_EQ(got.ok, expected.ok);
        EXPECT_EQ(got.bytes, expected.bytes);
        EXPECT_EQ(got.error, expected.error);
      }
    }
  }
  EXPECT_EQ(not_regular_file_error().message, "Not a regular file");
}

TEST_F(RegularFileReadsTest, TheReadThatFollowsNoLinkNamesASocketOrADeviceLinkWithoutReadingIt) {
  PosixFileSystem posix;
  for (const auto& [name, type] : {std::pair{"socket", FileType::other}, std::pair{"link-to-device", FileType::symlink}}) {
    SCOPED_TRACE(name);
    auto read = posix.read_file_no_follow(dir() / name);
    // Unlike open_no_follow, which refuses these entries with an error, this read succeeds and
    // names the type.
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->type, type);
    EXPECT_TRUE(read->bytes.empty());
  }
  // Through a link the device is reached, and refused, not read without end.
  auto device = posix.read_file(dir() / "link-to-device");
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error(), not_regular_file_error());
}

TEST(RegularFileReadsModelTest, ThePowerCutModelRefusesAFolderAsTheRealFileSystemDoes) {
  CrashModelFileSystem model;
  ASSERT_TRUE(model.mkdir("/d"));
  auto created = model.create_exclusive("/d/f");
  ASSERT_TRUE(created);
  ASSERT_TRUE(model.write(*created, "abc"));
  ASSERT_TRUE(model.close(*created));
  FaultInjectingFileSystem faults{model};
  // The injector wraps the same model, so both see the one file written above.
  for (FileSystem* file_system : std::initializer_list<FileSystem*>{&model, &faults}) {
    EXPECT_EQ(read_whole(*file_system, "/d/f").bytes, "abc");
    EXPECT_EQ(open_and_read(*file_system, "/d/f").bytes, "abc");
    EXPECT_EQ(open_no_follow_and_read(*file_system, "/d/f").bytes, "abc");
    for (const Read& read : {Read(read_whole), Read(open_and_read), Read(open_no_follow_and_read)}) {
      const Answer folder = read(*file_system, "/d");
      EXPECT_FALSE(folder.ok);
      EXPECT_EQ(folder.error, kIsDirectory);
    }
  }
  // The rule counts from the moment it is added: the loop has already called open_no_follow twice
  // on the injector, for the file and for the folder, yet 1 hits the very next call.
  faults.fail_at(FsOperation::open_no_follow, 1, EACCES);
  EXPECT_EQ(faults.open_no_follow("/d/f").error().code, EACCES);
  // Two calls from the loop plus the failed one. The calls made on the model directly are not in
  // the injector's log.
  EXPECT_EQ(faults.paths_of(FsOperation::open_no_follow).size(), 3u);
  EXPECT_EQ(fs_operation_name(FsOperation::open_no_follow), "open_no_follow");
}

}  // namespace
}  // namespace kestrum::platform
