// Saving and reading the game's files on Windows: whole files byte for byte
// (no line-end translation), a read-only file left alone, a killed writer's
// temporary cleared, and the picture writers' streamed saves.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shell/file_read.h"
#include "shell/replace_file.h"

namespace zo {
namespace {

namespace fs = std::filesystem;

fs::path Fresh(const std::string& name) {
  const fs::path folder = fs::temp_directory_path() / ("zo-windows-" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every file name in the folder but the lock.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() != "zenthopulas.lock") names.push_back(entry.path().filename().string());
  }
  return names;
}

// Line ends, a NUL and a Ctrl+Z (the end of a text file to Windows' C library).
const std::string kBinary = std::string("16\r\n1\n\0\x1a end", 13);

TEST(WindowsFiles, SavedAndReadBackByteForByte) {
  const fs::path folder = Fresh("bytes");
  const std::string path = (folder / "zo.cfg").string();
  ASSERT_EQ(SaveFile(path, kBinary), SaveResult::Saved);
  EXPECT_EQ(Bytes(path), kBinary);
  ASSERT_EQ(SaveFile(path, "shorter"), SaveResult::Saved);  // replaces an existing file
  EXPECT_EQ(Bytes(path), "shorter");
  ASSERT_EQ(SaveFile(path, kBinary), SaveResult::Saved);
  const FileBytes read = ReadBetweenSaves(path, 100, FileAccess::ReadWrite);
  EXPECT_EQ(read.problem, ReadProblem::None);
  EXPECT_EQ(read.bytes, kBinary);
  EXPECT_EQ(Names(folder), std::vector<std::string>{"zo.cfg"});
}

TEST(WindowsFiles, ReadOnlyFileIsNotReplaced) {
  const fs::path folder = Fresh("read-only");
  const fs::path path = folder / "zo.dat";
  std::ofstream(path, std::ios::binary) << "100\r\n";
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(SaveFile(path.string(), "200\r\n"), SaveResult::CannotOpen);
  EXPECT_EQ(Bytes(path), "100\r\n");
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsFiles, AKilledWritersTemporaryIsCleared) {
  const fs::path folder = Fresh("left");
  std::ofstream(folder / "zo.cfg.new-123456", std::ios::binary) << "half";
  ASSERT_EQ(SaveFile((folder / "zo.cfg").string(), "whole"), SaveResult::Saved);
  EXPECT_EQ(Names(folder), std::vector<std::string>{"zo.cfg"});
}

TEST(WindowsFiles, StreamedSaveAndAbandon) {
  const fs::path folder = Fresh("stream");
  const std::string path = (folder / "screenshot.png").string();
  PendingFile pending;
  ASSERT_TRUE(BeginReplace(path, pending));
  std::fwrite(kBinary.data(), 1, kBinary.size(), pending.stream);
  ASSERT_TRUE(FinishReplace(pending));
  EXPECT_EQ(Bytes(path), kBinary);

  ASSERT_TRUE(BeginReplace(path, pending));
  std::fputs("never saved", pending.stream);
  AbandonReplace(pending);
  EXPECT_EQ(Bytes(path), kBinary);
  EXPECT_EQ(Names(folder), std::vector<std::string>{"screenshot.png"});
}

}  // namespace
}  // namespace zo
