// The floors: every #include of a project header must follow an edge of layers.txt,
// and every edge there must point down (to a folder listed before it).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace zan {
namespace {

namespace fs = std::filesystem;

struct Layers {
  std::vector<std::string> order;  // folders, bottom up
  std::map<std::string, std::set<std::string>> uses;
  bool any(const std::string& f) const { return uses.count(f) && uses.at(f).count("*"); }
};

Layers parse_layers(std::istream& in) {
  Layers l;
  for (std::string line; std::getline(in, line);) {
    const size_t colon = line.find(':');
    if (line.empty() || line[0] == '#' || colon == std::string::npos) continue;
    const std::string folder = line.substr(0, colon);
    l.order.push_back(folder);
    auto& uses = l.uses[folder];
    std::istringstream words(line.substr(colon + 1));
    for (std::string w; words >> w;) uses.insert(w);
  }
  return l;
}

bool is_source(const fs::path& p) {
  const std::string e = p.extension().string();
  return e == ".h" || e == ".hpp" || e == ".cpp" || e == ".cc";
}

// Every include of a project header ("folder/name.h") in the C++ sources below root,
// as "file -> header" lines for the ones layers does not allow. Folders holding
// sources that layers does not list are reported too.
std::vector<std::string> forbidden_includes(const fs::path& root, const Layers& layers) {
  std::vector<std::string> bad;
  std::set<std::string> unlisted;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && it.depth() == 0 && (name[0] == '.' || name.starts_with("build"))) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || !is_source(it->path()) || it.depth() == 0) continue;
    const std::string rel = fs::relative(it->path(), root).generic_string();
    const std::string folder = rel.substr(0, rel.find('/'));
    if (!layers.uses.count(folder)) {
      unlisted.insert(folder);
      continue;
    }
    std::ifstream in(it->path());
    for (std::string line; std::getline(in, line);) {
      const size_t at = line.find_first_not_of(" \t");
      if (at == std::string::npos || line.compare(at, 10, "#include \"") != 0) continue;
      const std::string header = line.substr(at + 10, line.find('"', at + 10) - at - 10);
      const size_t slash = header.find('/');
      if (slash == std::string::npos) {
        bad.push_back(rel + " -> " + header + " (name the folder)");
        continue;
      }
      const std::string to = header.substr(0, slash);
      if (to == folder || layers.any(folder) || layers.uses.at(folder).count(to)) continue;
      bad.push_back(rel + " -> " + header);
    }
  }
  for (const std::string& f : unlisted) bad.push_back(f + "/ is not in layers.txt");
  return bad;
}

TEST(Layers, EveryIncludeFollowsAnAllowedEdge) {
  std::ifstream in(fs::path(ZAN_SOURCE_DIR) / "layers.txt");
  ASSERT_TRUE(in) << "layers.txt not found";
  const Layers layers = parse_layers(in);
  for (const std::string& v : forbidden_includes(ZAN_SOURCE_DIR, layers)) ADD_FAILURE() << v;
}

TEST(Layers, EveryEdgePointsDown) {
  std::ifstream in(fs::path(ZAN_SOURCE_DIR) / "layers.txt");
  const Layers layers = parse_layers(in);
  ASSERT_FALSE(layers.order.empty());
  std::set<std::string> below;
  for (const std::string& folder : layers.order) {
    for (const std::string& to : layers.uses.at(folder)) {
      if (to == "*") continue;
      EXPECT_TRUE(below.count(to)) << folder << " uses " << to << ", which is not below it";
    }
    below.insert(folder);
  }
}

// The checker itself on a small tree: an include up, one across, one without a
// folder, an unlisted folder; the allowed ones pass.
TEST(Layers, CheckerFindsEachKindOfFault) {
  const fs::path root = fs::temp_directory_path() / ("zan_layers_" + std::to_string(::getpid()));
  fs::remove_all(root);
  auto put = [&](const std::string& rel, const std::string& text) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << text;
  };
  put("low/a.h", "#include <vector>\n#include \"low/b.h\"\n");
  put("low/b.cpp", "  #include \"high/c.h\"\n");                     // up
  put("high/c.h", "#include \"low/a.h\"\n#include \"side/d.h\"\n");  // down, across
  put("side/d.h", "#include \"d2.h\"\n");                            // no folder
  put("extra/e.cpp", "\n");
  put("tests/t.cpp", "#include \"high/c.h\"\n");
  put("build-x/f.cpp", "#include \"high/c.h\"\n");  // a build folder is not read
  std::istringstream list("# floors\nlow:\nside: low\nhigh: low\ntests: *\n");
  const std::vector<std::string> bad = forbidden_includes(root, parse_layers(list));
  fs::remove_all(root);
  const std::set<std::string> got(bad.begin(), bad.end());
  const std::set<std::string> expected = {
      "low/b.cpp -> high/c.h",
      "high/c.h -> side/d.h",
      "side/d.h -> d2.h (name the folder)",
      "extra/ is not in layers.txt",
  };
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace zan
