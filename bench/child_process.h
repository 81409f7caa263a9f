// The program run as a user runs it, for the benchmarks that time whole sessions and
// grids: a fresh process in a folder of its own, its keys from a file (or none), its
// transcript thrown away.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace zan::bench {

struct Child {
  pid_t pid = -1;
  std::chrono::steady_clock::time_point start;
};

struct ChildEnd {
  double seconds = 0;  // wall time from the start to the exit
  double peak_mb = 0;  // peak resident size of the process
  int status = -1;     // exit status; -1 when it did not exit (a signal, no process)
};

/// Starts argv[0] (a path) with argv in dir; standard input from `keys` (a file in dir;
/// empty: /dev/null), output and errors to /dev/null.
Child start_child(const std::vector<std::string>& argv, const std::filesystem::path& dir,
                  const std::string& keys = "");

/// Waits for the child's exit.
ChildEnd wait_child(const Child& c);

/// A fresh folder under the temporary folder, named after `prefix`.
std::filesystem::path fresh_folder(const char* prefix);

/// The whole content of a file.
std::string slurp(const std::filesystem::path& p);

}  // namespace zan::bench
