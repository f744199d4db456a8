// Where the SDL platform keeps the game's files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/sdl_folders.h"

namespace zo {
namespace {

namespace fs = std::filesystem;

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
  const fs::path program = fs::read_symlink("/proc/self/exe");
  ASSERT_TRUE(CanCreateFilesIn(program.parent_path().string()));
  EXPECT_EQ(FindSdlDataFolder(), program.parent_path().string());
}

}  // namespace
}  // namespace zo
