// Where the SDL platform keeps the game's files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdl/sdl_folders.h"

namespace zo {
namespace {

namespace fs = std::filesystem;

TEST(SdlFolders, CreatingATestFileLeavesTheFolderAsItWas) {
  // The folder name carries the process id so concurrent runs do not share it; two probes in a row
  // leave it empty, so each probe removes whatever file it makes, and a missing or empty path
  // cannot be written to.
  const fs::path folder = fs::temp_directory_path() / ("zo-folders-" + std::to_string(getpid()));
  fs::create_directories(folder);
  EXPECT_TRUE(CanCreateFilesIn(folder.string()));
  EXPECT_TRUE(CanCreateFilesIn(folder.string()));
  EXPECT_TRUE(fs::is_empty(folder));
  fs::remove_all(folder);
  EXPECT_FALSE(CanCreateFilesIn(folder.string()));
  EXPECT_FALSE(CanCreateFilesIn(""));
}

TEST(SdlFolders, TheProgramsOwnFolderWhenWritable) {
  // On Linux /proc/self/exe links to the running test binary; its folder must be writable for this
  // case, and then it is the folder FindSdlDataFolder picks.
  const fs::path program = fs::read_symlink("/proc/self/exe");
  ASSERT_TRUE(CanCreateFilesIn(program.parent_path().string()));
  std::string problem;
  EXPECT_EQ(FindSdlDataFolder(problem), program.parent_path().string());
}

TEST(SdlFolders, AProgramInABinOrGamesFolderIsInstalled) {
  // Only a last component of exactly bin or games counts: a folder below bin, a name that merely
  // starts with bin or ends in games, and the empty string do not.
  const struct {
    const char* folder;
    bool installed;
  } cases[] = {
      {"/usr/games", true},          {"/usr/local/bin", true},      {"/home/ann/.local/bin", true},
      {"bin", true},                 {"/home/ann/zo/build", false}, {"/opt/zenthopulas", false},
      {"/home/ann/bin/zo", false},   {"/home/ann/binary", false},   {"/srv/minigames", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsInstalledProgramFolder(c.folder), c.installed) << c.folder;
}

// The user's folder and the older doubled folder inside it, with the files
// each holds at the start.
TEST(SdlFolders, TheOlderDoubledFolderStaysInUseOnlyWhileItAloneHoldsFiles) {
  // usesOlder says whether UserDataFolder must answer with the doubled folder: only when the
  // user's folder holds neither zo.cfg nor zo.dat and the doubled one holds at least one of them;
  // another file such as a screenshot does not count.
  const struct {
    std::vector<const char*> user;
    std::vector<const char*> older;
    bool usesOlder;
  } cases[] = {
      {{}, {}, false},
      {{}, {"zo.cfg", "zo.dat"}, true},
      {{}, {"zo.dat"}, true},
      {{}, {"zo.cfg"}, true},
      {{"zo.cfg"}, {"zo.dat"}, false},
      {{"zo.dat"}, {"zo.cfg", "zo.dat"}, false},
      {{"zo.cfg", "zo.dat"}, {}, false},
      {{}, {"screenshot.png"}, false},
  };
  const fs::path base = fs::temp_directory_path() / ("zo-user-" + std::to_string(getpid()));
  for (const auto& c : cases) {
    // The tree is rebuilt for every case so files from one case cannot steer the next.
    fs::remove_all(base);
    const fs::path user = base / "zenthopulas";
    const fs::path older = user / "zenthopulas";
    fs::create_directories(older);
    for (const char* name : c.user) std::ofstream(user / name) << "1\r\n";
    for (const char* name : c.older) std::ofstream(older / name) << "1\r\n";
    EXPECT_EQ(UserDataFolder(user.string()), (c.usesOlder ? older : user).string())
        << c.user.size() << " files in the user's folder, " << c.older.size() << " in the older one";
  }
  fs::remove_all(base);
  // Neither folder there yet: the user's folder.
  EXPECT_EQ(UserDataFolder((base / "zenthopulas").string()), (base / "zenthopulas").string());
}

// The user's folder from the environment: made when missing, and never any
// folder but the documented ones.
TEST(SdlFolders, TheUsersFolderComesFromTheEnvironmentOrTheGameDoesNotStart) {
  // Beside home sits a plain file, so that XDG_DATA_HOME can name something that is not a folder.
  const fs::path base = fs::temp_directory_path() / ("zo-user-env-" + std::to_string(getpid()));
  fs::remove_all(base);
  fs::create_directories(base / "home");
  std::ofstream(base / "file") << "x";
  const std::string b = base.string();
  // The table's rule: an absolute XDG_DATA_HOME wins; an empty or relative one is ignored in
  // favour of HOME/.local/share; a relative HOME counts as no HOME; and a folder that cannot be
  // made is reported with the system's reason.
  const struct {
    const char* name;
    std::optional<std::string> xdgDataHome;  // unset when empty
    std::optional<std::string> home;
    std::string folder;  // empty: none, with `says` in the problem
    std::string says;
  } cases[] = {
      {"XDG_DATA_HOME", b + "/data", b + "/home", b + "/data/zenthopulas", ""},
      {"HOME only", std::nullopt, b + "/home", b + "/home/.local/share/zenthopulas", ""},
      {"XDG_DATA_HOME empty", "", b + "/home", b + "/home/.local/share/zenthopulas", ""},
      {"XDG_DATA_HOME relative", "data", b + "/home", b + "/home/.local/share/zenthopulas", ""},
      {"XDG_DATA_HOME a file", b + "/file", b + "/home", "", "cannot make " + b + "/file/zenthopulas: Not a directory"},
      {"no HOME", std::nullopt, std::nullopt, "", "neither HOME nor XDG_DATA_HOME names a folder"},
      {"HOME relative", std::nullopt, "home", "", "neither HOME nor XDG_DATA_HOME names a folder"},
  };
  // Both variables are saved here and put back after the loop so the cases' setenv and unsetenv
  // calls do not reach other tests.
  const std::string savedXdg = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
  const std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing what the previous case made means the is_directory check below proves this call
    // made the folder.
    fs::remove_all(base / "data");
    fs::remove_all(base / "home" / ".local");
    c.xdgDataHome ? setenv("XDG_DATA_HOME", c.xdgDataHome->c_str(), 1) : unsetenv("XDG_DATA_HOME");
    c.home ? setenv("HOME", c.home->c_str(), 1) : unsetenv("HOME");
    std::string problem;
    EXPECT_EQ(UserGameFolder(problem), c.folder);
    if (c.folder.empty()) {
      EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
    } else {
      EXPECT_TRUE(fs::is_directory(c.folder));
    }
  }
  savedXdg.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  savedHome.empty() ? unsetenv("HOME") : setenv("HOME", savedHome.c_str(), 1);
  fs::remove_all(base);
}

// The installed game (in a `bin` folder) started from some folder with no
// usable user's folder: one line naming what is missing, status 2, and
// nothing written into the folder it was started from.
TEST(SdlFolders, TheInstalledGameWithNoUsableHomeStopsAndWritesNothingWhereItStarted) {
  // A copy of the game from ZO_GAME_PATH placed in a bin folder counts as installed; here is the
  // folder it is started from.
  const fs::path base = fs::temp_directory_path() / ("zo-no-home-" + std::to_string(getpid()));
  fs::remove_all(base);
  fs::create_directories(base / "bin");
  fs::create_directories(base / "here");
  fs::copy_file(ZO_GAME_PATH, base / "bin" / "zenthopulas");
  std::ofstream(base / "file") << "x";
  const struct {
    std::string environment;
    std::string says;
  } cases[] = {
      {"-u HOME -u XDG_DATA_HOME", "neither HOME nor XDG_DATA_HOME names a folder"},
      {"XDG_DATA_HOME=../file", "neither HOME nor XDG_DATA_HOME names a folder"},
      {"XDG_DATA_HOME=" + (base / "file").string(), (base / "file" / "zenthopulas").string() + ": Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment);
    // Were it to start, the dummy display would keep it on the title: the
    // limit ends it then.
    const std::string command = "cd '" + (base / "here").string() + "' && env -u HOME " + c.environment +
                                " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s KILL 30 ../bin/zenthopulas "
                                "2> ../stderr.txt";
    // std::system returns a wait status: the game must have exited normally, with code 2.
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    std::ifstream in(base / "stderr.txt");
    const std::string errors((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // rfind at position 0 tests that the output starts with this prefix.
    EXPECT_EQ(errors.rfind("zenthopulas: no folder for the settings and best score: ", 0), 0u) << errors;
    EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
    // Exactly one newline means the message is a single line.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_TRUE(fs::is_empty(base / "here"));
  }
  fs::remove_all(base);
}

}  // namespace
}  // namespace zo
