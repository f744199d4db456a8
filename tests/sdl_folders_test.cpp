// Where the SDL platform keeps the game's files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sdl/sdl_folders.h"

namespace zo {
namespace {

namespace fs = std::filesystem;

// The probe runs twice and the folder must still be empty, so each call removes whatever it
// creates. Once the folder is deleted, and for the empty path, the answer is false.
TEST(SdlFolders, CreatingATestFileLeavesTheFolderAsItWas) {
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
  // On Linux /proc/self/exe links to the running test program; its folder must be writable for
  // FindSdlDataFolder to choose it.
  const fs::path program = fs::read_symlink("/proc/self/exe");
  ASSERT_TRUE(CanCreateFilesIn(program.parent_path().string()));
  EXPECT_EQ(FindSdlDataFolder(), program.parent_path().string());
}

// Only a last path element of exactly "bin" or "games" counts. "bin" further up the path or inside
// a longer name such as "binary" or "minigames" does not, and neither does the empty path.
TEST(SdlFolders, AProgramInABinOrGamesFolderIsInstalled) {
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
  // The older folder is chosen only when the user's folder has neither zo.cfg nor zo.dat and the
  // older one has at least one of them. Other files, such as screenshot.png, do not count.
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
    // Each case starts from an empty base, so no files are left over from earlier cases.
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

}  // namespace
}  // namespace zo
