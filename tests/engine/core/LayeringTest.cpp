// The layers of the code, as the include lines show them: the engine's core
// needs nothing else of the engine, and the game and the app use only the
// engine's public headers (none under an `internal/` folder), never a
// platform, GL or physics library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(Layering, CoreIncludesOnlyCoreGameAndAppOnlyThePublicEngine) {
  struct Rule {
    const char* folder;
    std::vector<std::string> forbidden;  // starts of what an #include may not name
    std::vector<std::string> allowed;    // exceptions to the above
    bool publicEngineOnly = false;       // no "engine/.../internal/..." header
  };
  const Rule rules[] = {
      {"engine/core", {"\"engine/", "\"game/"}, {"\"engine/core/"}},
      {"game",
       {"<SDL", "<epoxy/", "<GL/", "<embree", "<btBullet", "<BulletCollision/", "<BulletDynamics/", "<LinearMath/",
        "<ft2build", "<freetype/", "\"app/", "\"tools/"},
       {},
       true},
      {"app", {}, {}, true},
  };
  int files = 0;
  for (const Rule& rule : rules) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(QUINDLE_SOURCE_DIR) / rule.folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".h" && ext != ".cpp") continue;
      ++files;
      std::ifstream in(entry.path());
      std::string line;
      int number = 0;
      while (std::getline(in, line)) {
        ++number;
        if (line.rfind("#include ", 0) != 0) continue;
        const std::string what = line.substr(9);
        bool bad = false;
        for (const std::string& f : rule.forbidden) bad = bad || what.rfind(f, 0) == 0;
        for (const std::string& a : rule.allowed) bad = bad && what.rfind(a, 0) != 0;
        if (rule.publicEngineOnly && what.rfind("\"engine/", 0) == 0 && what.find("/internal/") != std::string::npos)
          bad = true;
        EXPECT_FALSE(bad) << fs::relative(entry.path(), QUINDLE_SOURCE_DIR).string() << ":" << number << ": " << line;
      }
    }
  }
  EXPECT_GT(files, 50);
}
