// The per-user folders: the Pictures folder as the desktop's user-dirs.dirs names it (read
// the way the desktop's own tools read it), else $HOME/Pictures; the data and state folders
// from their variables, else below HOME. Every case runs in a temp HOME.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "durable_test_support.hpp"
#include "platform/xdg_paths.hpp"

namespace kestrum::platform::testing {
namespace {

namespace fs = std::filesystem;

// Sets a variable for the life of the guard and restores the earlier value afterwards.
class ScopedVariable {
 public:
  // A value of nullopt unsets the variable, which differs from setting it to an empty string. The
  // guard keeps the name pointer and not a copy, so the name must outlive it; the string literals
  // passed here do.
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    // The old value is copied into a string before the variable changes, because setenv and
    // unsetenv may invalidate what getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    // An empty old_ means the variable did not exist, so it is removed again instead of being left
    // behind as an empty one.
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would restore the same variable a second time, possibly after a later guard had changed
  // it.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Gives a test its own HOME with the three XDG variables unset, so the settings of the user who
// runs the tests cannot change a result.
class UserFolders : public ::testing::Test {
 protected:
  void write_user_dirs(const fs::path& config, const std::string& text) {
    fs::create_directories(config);
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before a test goes on to read it.
    std::ofstream(config / "user-dirs.dirs") << text;
  }

  // Member order matters: home is built from temp_dir and home_variable from home. Destruction
  // runs in reverse, so the variables are restored before temp_dir goes.
  TempDir temp_dir;
  fs::path home = temp_dir.path() / "home";
  ScopedVariable home_variable{"HOME", home.string()};
  ScopedVariable config_variable{"XDG_CONFIG_HOME", std::nullopt};
  ScopedVariable data_variable{"XDG_DATA_HOME", std::nullopt};
  ScopedVariable state_variable{"XDG_STATE_HOME", std::nullopt};
};

TEST_F(UserFolders, PicturesFolderIsTheOneUserDirsNamesElseHomePictures) {
  struct Case {
    const char* name;
    std::optional<std::string> user_dirs;  // none: no file at all
    fs::path expected;
  };
  const fs::path h = home;
  const Case cases[] = {
      {"no file", std::nullopt, h / "Pictures"},
      {"no pictures line", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", h / "Pictures"},
      {"relative to home", "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", h / "Bilder"},
      {"absolute", "XDG_PICTURES_DIR=\"/srv/photos\"\n", "/srv/photos"},
      {"home itself", "XDG_PICTURES_DIR=\"$HOME\"\n", h},
      {"a later line wins", "XDG_PICTURES_DIR=\"$HOME/Old\"\nXDG_PICTURES_DIR=\"$HOME/New\"\n", h / "New"},
      {"blanks around the key and =", "  XDG_PICTURES_DIR = \"$HOME/Spaced\"\n", h / "Spaced"},
      {"escaped characters", "XDG_PICTURES_DIR=\"$HOME/My \\\"Shots\\\"\"\n", h / "My \"Shots\""},
      {"relative values are ignored", "XDG_PICTURES_DIR=\"Pictures2\"\n", h / "Pictures"},
      {"an unquoted value is ignored", "XDG_PICTURES_DIR=$HOME/Raw\n", h / "Pictures"},
      {"a commented line is ignored", "#XDG_PICTURES_DIR=\"$HOME/Commented\"\n", h / "Pictures"},
  };
  for (const Case& c : cases) {
    // Clears what the previous case wrote; otherwise a case without a file would read its
    // predecessor's.
    fs::remove_all(home / ".config");
    if (c.user_dirs) write_user_dirs(home / ".config", *c.user_dirs);
    auto pictures = user_pictures_dir();
    ASSERT_TRUE(pictures) << c.name << ": " << pictures.error().message;
    EXPECT_EQ(*pictures, c.expected) << c.name;
  }
}

TEST_F(UserFolders, UserDirsIsReadFromTheConfigFolderTheVariableNames) {
  const fs::path config = temp_dir.path() / "config";
  write_user_dirs(config, "XDG_PICTURES_DIR=\"$HOME/Elsewhere\"\n");
  // A decoy in the default place: a reader that ignored the variable would answer "Ignored". The
  // expected folder is still below home, since $HOME in the file means HOME and not the config
  // folder.
  write_user_dirs(home / ".config", "XDG_PICTURES_DIR=\"$HOME/Ignored\"\n");
  ScopedVariable named{"XDG_CONFIG_HOME", config.string()};
  EXPECT_EQ(user_pictures_dir().value(), home / "Elsewhere");
}

// Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so a plain
// open and read would hang on either.
TEST_F(UserFolders, AUserDirsFileThatIsNoRegularFileIsNoneAndDoesNotHoldTheStart) {
  const fs::path config = home / ".config";
  fs::create_directories(config);
  ASSERT_EQ(::mkfifo((config / "user-dirs.dirs").c_str(), 0600), 0);
  EXPECT_EQ(user_pictures_dir().value(), home / "Pictures");
  // The name must be free first, as create_symlink fails on an existing one.
  fs::remove(config / "user-dirs.dirs");
  fs::create_symlink("/dev/zero", config / "user-dirs.dirs");
  EXPECT_EQ(user_pictures_dir().value(), home / "Pictures");
}

TEST_F(UserFolders, DataAndStateFoldersFollowTheirVariablesElseHome) {
  // The defaults come first, while the fixture still holds both variables unset; the guards below
  // then change them.
  EXPECT_EQ(user_data_dir().value(), home / ".local/share");
  EXPECT_EQ(user_state_dir().value(), home / ".local/state");
  ScopedVariable data{"XDG_DATA_HOME", "/var/tmp/data"};
  ScopedVariable state{"XDG_STATE_HOME", "relative/state"};  // not absolute: ignored
  EXPECT_EQ(user_data_dir().value(), "/var/tmp/data");
  EXPECT_EQ(user_state_dir().value(), home / ".local/state");
}

TEST_F(UserFolders, WithoutAnAbsoluteHomeThePicturesFolderIsUnavailable) {
  // Nests inside the fixture's guard on HOME: this one ends first and puts the temp home back,
  // then the fixture's restores the original.
  ScopedVariable relative{"HOME", "not/absolute"};
  auto pictures = user_pictures_dir();
  ASSERT_FALSE(pictures);
  EXPECT_EQ(pictures.error().message, "HOME is not set to an absolute path");
}

}  // namespace
}  // namespace kestrum::platform::testing
