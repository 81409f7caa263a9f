/*
 * Times one program run from fork to reaping: start_child stamps the clock before the fork,
 * wait_child reads it after wait4, and a child that fails before its program starts exits with
 * 127.
 */
#include "bench/child_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zan::bench {

namespace fs = std::filesystem;

Child start_child(const std::vector<std::string>& argv, const fs::path& dir, const std::string& keys) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  Child c;
  c.start = std::chrono::steady_clock::now();
  c.pid = ::fork();
  if (c.pid == 0) {
    const int none = ::open("/dev/null", O_RDWR);
    if (none < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
    // Opened after the chdir, so a relative name, like a relative argv[0] below, is looked up in
    // dir.
    const int in = keys.empty() ? none : ::open(keys.c_str(), O_RDONLY);
    if (in < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(none, 1);
    ::dup2(none, 2);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  return c;
}

ChildEnd wait_child(const Child& c) {
  ChildEnd e;
  int status = 0;
  struct rusage usage {};
  // wait4 gives the usage of this one child; getrusage(RUSAGE_CHILDREN) would give the largest
  // peak of all children reaped so far.
  const bool waited = c.pid > 0 && ::wait4(c.pid, &status, 0, &usage) == c.pid;
  e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - c.start).count();
  e.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  if (waited && WIFEXITED(status)) e.status = WEXITSTATUS(status);
  return e;
}

fs::path fresh_folder(const char* prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
  // mkdtemp replaces the X's in place, so pattern then holds the folder's name; a failure gives an
  // empty path.
  if (!::mkdtemp(pattern.data())) return {};
  return pattern;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace zan::bench
