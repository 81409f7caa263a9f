// Whole sessions of the program, driven headless through standard input in a private
// folder that holds copies of the bundled examples.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zan {

class SessionTest : public testing::Test {
 protected:
  void SetUp() override {
    // One folder per test; a parameterised test's name ("Case/param") holds a slash.
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir = std::filesystem::temp_directory_path() / ("zan_session_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::create_directories(dir);
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(ZAN_SOURCE_DIR) / "examples")) {
      if (e.path().extension() == ".mec") std::filesystem::copy_file(e.path(), dir / e.path().filename());
    }
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  /// Runs the program in the folder with the keys on standard input; returns the exit
  /// status and keeps the transcript in out.
  int zan(const std::string& args, const std::string& keys) {
    write(dir / "keys.txt", keys);
    std::string command = "cd '" + dir.string() + "' && '" ZAN_BINARY "' --display=none " + args +
                          " < keys.txt > transcript.txt 2>&1";
    int status = std::system(command.c_str());
    out = read(dir / "transcript.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  /// The same under a file-size limit of kib KiB for the files the program writes
  /// (the transcript goes through a pipe, which the limit does not apply to).
  int zan_limited(int kib, const std::string& args, const std::string& keys) {
    write(dir / "keys.txt", keys);
    std::string command = "cd '" + dir.string() + "' && (ulimit -f " + std::to_string(kib) +
                          "; '" ZAN_BINARY "' --display=none " + args +
                          " < keys.txt 2>&1; echo $? > status) | cat > transcript.txt";
    if (std::system(command.c_str()) != 0) return -1;
    out = read(dir / "transcript.txt");
    const std::string status = read(dir / "status");
    std::filesystem::remove(dir / "status");
    return status.empty() ? -1 : std::stoi(status);
  }
  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void write(const std::filesystem::path& p, const std::string& b) {
    std::ofstream(p, std::ios::binary) << b;
  }
  static int count_lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
  }

  std::filesystem::path dir;
  std::string out;
};

}  // namespace zan
