// quindle-menu: keeps the level list and the menu's level select in step.
// The list lives in the game controller of assets/resources/GameFlow.json
// (placed in the menu scene; a run started at a level gets it too). For every
// level of the list the tool makes the level's carousel item from the level's
// scene (MenuItemBuilder), and writes the items' placements and the list with
// the references to them into the menu scene's placement of the controller.
// The rest of both files (tutorials, outro, the menu's UI) is left as it is.
//
//   build/quindle-menu                      rebuild the items of the listed levels (after a level changed)
//   build/quindle-menu Level1 Level2 ...    make this the level list, in play order
//   build/quindle-menu --list FILE          the level list, with titles, from a list file
//                                           (tools/levelgen/levels/ORDER: "level NAME TITLE" lines)
//   build/quindle-menu --check              exit 1 when any file is not what the tool would write
//
// Exit status: 0 done (or, with --check, everything current), 1 a file is
// stale or could not be read or written, 2 bad arguments.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "tools/menu/MenuItemBuilder.h"

using nlohmann::ordered_json;

namespace {

const char* kUsage =
    "usage: quindle-menu [--assets DIR] [--check] [LEVEL ...]\n"
    "  LEVEL          the level list in play order (default: the list resources/GameFlow.json holds)\n"
    "  --assets DIR   the assets folder (default: assets)\n"
    "  --list FILE    the level list from FILE: its lines \"level NAME TITLE\", in order\n"
    "  --check        write nothing; exit 1 when a file differs from what would be written\n";

// The "level NAME TITLE" lines of a list file, in order; other lines
// (tutorials, the outro, comments after #) are the level tools' business.
bool ReadList(const std::string& path, std::vector<std::string>& names, std::vector<std::string>& titles) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string kind, name, title;
    if (!(words >> kind) || kind != "level" || !(words >> name)) continue;
    std::getline(words >> std::ws, title);
    while (!title.empty() && std::isspace(static_cast<unsigned char>(title.back()))) title.pop_back();
    names.push_back(name);
    titles.push_back(title);
  }
  return true;
}

bool ReadJson(const std::string& path, ordered_json& out) {
  std::ifstream in(path);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  out = ordered_json::parse(s.str(), nullptr, false);
  return !out.is_discarded();
}

std::string Text(const ordered_json& j) { return j.dump(1) + "\n"; }

// The first object record (depth first) with this id.
ordered_json* FindById(ordered_json& objects, const std::string& id) {
  for (auto& o : objects) {
    if (o.is_object() && o.value("id", "") == id) return &o;
    if (o.is_object() && o.contains("children"))
      if (ordered_json* f = FindById(o["children"], id)) return f;
  }
  return nullptr;
}

ordered_json* FindComponent(ordered_json& object, const std::string& type) {
  if (!object.contains("components")) return nullptr;
  for (auto& c : object["components"])
    if (c.value("type", "") == type) return &c;
  return nullptr;
}

}  // namespace

// An exception that gets this far is our own fault: the process ends with its
// text, as std::terminate prints it.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  std::string assets = "assets";
  bool check = false;
  std::vector<std::string> levels, titles;
  std::string listPath;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--check") check = true;
    else if (a == "--list" && i + 1 < argc) listPath = argv[++i];
    else if (a == "--assets" && i + 1 < argc) assets = argv[++i];
    else if (a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "quindle-menu: unknown option \"%s\"\n%s", a.c_str(), kUsage);
      return 2;
    } else {
      levels.push_back(a);
    }
  }
  engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
  if (!listPath.empty()) {
    if (!levels.empty()) {
      std::fprintf(stderr, "quindle-menu: give the levels either with --list or as arguments\n%s", kUsage);
      return 2;
    }
    if (!ReadList(listPath, levels, titles)) {
      std::fprintf(stderr, "quindle-menu: cannot read the list %s\n", listPath.c_str());
      return 1;
    }
  }

  const std::string menuPath = assets + "/scenes/Menu.json";
  const std::string flowPath = assets + "/resources/GameFlow.json";
  ordered_json menu, flow;
  if (!ReadJson(menuPath, menu) || !menu.contains("objects")) {
    std::fprintf(stderr, "quindle-menu: cannot read %s as a scene file\n", menuPath.c_str());
    return 1;
  }
  ordered_json* flowController = ReadJson(flowPath, flow) ? FindComponent(flow, "GameController") : nullptr;
  if (!flowController) {
    std::fprintf(stderr, "quindle-menu: cannot read %s as a template holding the GameController\n", flowPath.c_str());
    return 1;
  }
  ordered_json* game = FindById(menu["objects"], "game");
  ordered_json* controller = game ? FindComponent(*game, "GameController") : nullptr;
  ordered_json* row = FindById(menu["objects"], "levelItems");
  if (!controller || !row) {
    std::fprintf(stderr,
                 "quindle-menu: %s needs an object with id \"game\" holding the GameController and one with id "
                 "\"levelItems\" for the carousel\n",
                 menuPath.c_str());
    return 1;
  }
  ordered_json& fields = (*controller)["fields"];
  ordered_json& flowFields = (*flowController)["fields"];
  // Without a list the titles already there stay with their levels.
  if (flowFields.contains("levels") && titles.empty()) {
    const bool given = !levels.empty();
    for (const auto& l : flowFields["levels"]) {
      const std::string name = l["_Scene"].value("m_SceneName", "");
      if (!given) levels.push_back(name);
    }
    for (const std::string& level : levels) {
      std::string title;
      for (const auto& l : flowFields["levels"])
        if (l["_Scene"].value("m_SceneName", "") == level) title = l.value("title", "");
      titles.push_back(title);
    }
  }
  titles.resize(levels.size());
  if (levels.empty()) {
    std::fprintf(stderr, "quindle-menu: no levels listed in %s and none given\n%s", flowPath.c_str(), kUsage);
    return 2;
  }

  std::vector<std::pair<std::string, std::string>> files;  // path, text
  ordered_json list = ordered_json::array(), names = ordered_json::array(), placements = ordered_json::array();
  for (size_t n = 0; n < levels.size(); ++n) {
    const std::string& level = levels[n];
    MenuItemBuilder::Item item;
    std::string error;
    if (!MenuItemBuilder::Build(assets, level, item, error)) {
      std::fprintf(stderr, "quindle-menu: %s\n", error.c_str());
      return 1;
    }
    files.emplace_back(assets + "/" + MenuItemBuilder::TemplatePath(level), Text(item.itemTemplate));
    files.emplace_back(assets + "/" + MenuItemBuilder::SkyPath(level), Text(item.skyMaterial));
    const std::string id = "item" + level;
    placements.push_back({{"template", MenuItemBuilder::TemplatePath(level)}, {"name", level}, {"id", id}});
    ordered_json entry = {{"_Scene", {{"m_SceneName", level}}}, {"_MenuIcon", {{"ref", "#" + id}}}};
    ordered_json named = {{"_Scene", {{"m_SceneName", level}}}};
    if (!titles[n].empty()) entry["title"] = named["title"] = titles[n];
    list.push_back(entry);
    names.push_back(named);
    std::printf("%s: %d parts\n", level.c_str(), item.parts);
  }
  fields["levels"] = list;
  flowFields["levels"] = names;
  (*row)["children"] = placements;
  files.emplace_back(menuPath, Text(menu));
  files.emplace_back(flowPath, Text(flow));

  int stale = 0;
  for (const auto& [path, text] : files) {
    std::ifstream in(path);
    std::stringstream s;
    if (in) s << in.rdbuf();
    if (in && s.str() == text) continue;
    if (check) {
      std::fprintf(stderr, "quindle-menu: %s is not current; run build/quindle-menu\n", path.c_str());
      ++stale;
      continue;
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream outFile(path, std::ios::binary);
    outFile << text;
    if (!outFile) {
      std::fprintf(stderr, "quindle-menu: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("wrote %s\n", path.c_str());
  }
  return stale ? 1 : 0;
}
