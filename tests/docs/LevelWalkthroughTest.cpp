// The walkthrough of docs/levels.md, followed word for word: the description
// its first step writes becomes a scene through levelgen and a proven level
// through the solver, with the figures the page gives for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "e2e/E2eSupport.h"

namespace {

namespace fs = std::filesystem;

// The fenced block after the step "Write `tools/levelgen/levels/NAME.level`:",
// its indent taken off; `name` gets NAME.
std::string FirstStepDescription(const std::string& page, std::string& name) {
  const std::regex step(R"(Write `tools/levelgen/levels/(\w+)\.level`:)");
  std::smatch m;
  // An empty result stands for "step not found"; `name` is then left as it was, and the caller's
  // assertion ends the test.
  if (!std::regex_search(page, m, step)) return "";
  name = m[1];
  // The search begins at the matched step, so fenced blocks earlier in the page are passed over.
  // The text starts after the newline that ends the opening fence, which drops any language tag on
  // it.
  const size_t open = page.find("```", static_cast<size_t>(m.position(0)));
  const size_t start = page.find('\n', open) + 1;
  const size_t close = page.find("```", start);
  std::istringstream lines(page.substr(start, close - start));
  std::string line, out;
  while (std::getline(lines, line)) {
    // Takes off all leading spaces, not just a common indent. On a blank line the search gives
    // npos, and erasing up to npos leaves the line empty.
    line.erase(0, line.find_first_not_of(' '));
    out += line + "\n";
  }
  return out;
}

}  // namespace

TEST(LevelWalkthrough, TheExampleOfTheFirstStepIsAProvenLevel) {
  std::ifstream in(SourcePath("docs/levels.md"));
  std::stringstream page;
  page << in.rdbuf();
  std::string name;
  const std::string description = FirstStepDescription(page.str(), name);
  ASSERT_FALSE(description.empty()) << "docs/levels.md has no first step with a description";
  // The page's own figures for it, from its third step.
  const std::regex says(R"(this one has (\d+) states, (\w+) winning orders and (\w+) dead ends)");
  std::smatch figures;
  // A named copy, because `figures` holds iterators into the searched string and is read until the
  // end of the test.
  const std::string text = page.str();
  ASSERT_TRUE(std::regex_search(text, figures, says)) << "the third step gives the example's figures";
  // The page may spell a count or write it in digits: "no" gives 0, "two" gives 2, "12" falls
  // through to stoi.
  auto number = [](const std::string& w) {
    const char* words[] = {"no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    for (int i = 0; i < 10; ++i)
      if (w == words[i]) return i;
    return std::stoi(w);
  };

  const std::string dir = ::testing::TempDir() + "quindle_walkthrough_" + std::to_string(::getpid());
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the description is on disk before
  // levelgen reads it.
  std::ofstream(dir + "/" + name + ".level") << description;
  ProcessResult made = RunProcess(SourcePath("tools/levelgen/levelgen.py"), {"--out", dir, dir + "/" + name + ".level"});
  ASSERT_EQ(made.status, 0) << made.output;
  ProcessResult solved = RunProcess(std::string(QUINDLE_BINARY_DIR) + "/quindle-solve",
                                    {"--scene-file", dir + "/" + name + ".json", "--quiet", "--workers", "2", "--out",
                                     dir + "/solution.json", "--report", dir + "/report.json"});
  EXPECT_EQ(solved.status, 0) << solved.output;
  std::ifstream r(dir + "/report.json");
  // With exceptions off, an absent or malformed report gives a discarded value, which the next
  // assertion reports with the solver's output.
  const nlohmann::json report = nlohmann::json::parse(r, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << solved.output;
  EXPECT_TRUE(report["solvable"].get<bool>());
  EXPECT_TRUE(report["startQuiet"].get<bool>()) << solved.output;
  EXPECT_TRUE(report["goneAtStart"].empty()) << report["goneAtStart"].dump();
  EXPECT_EQ(report["states"].get<int>(), std::stoi(figures[1]));
  // The report's count is read as a double, so it is rounded before the comparison with a whole
  // number.
  EXPECT_EQ(std::lround(report["winningRuns"].get<double>()), number(figures[2]));
  EXPECT_EQ(report["deadEnds"].get<int>(), number(figures[3]));
  fs::remove_all(dir);
}
