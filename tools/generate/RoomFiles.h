#pragma once
// RoomFiles: the four files of a generated room in one folder, written all
// or not at all: NAME.level (the description), NAME.json (the scene),
// NAME.solution.json and NAME.report.json.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct GeneratedRoom;

class RoomFiles {
 public:
  RoomFiles() = delete;

  // Letters, digits and '-', starting with a letter, at most 64 characters.
  static bool ValidName(const std::string& name);
  // The files' names for `name`, in the order above.
  static std::vector<std::string> FileNames(const std::string& name);
  // Empty when `folder` is (or can be made as) a folder this process can
  // write into; else what is wrong with it, in one line.
  static std::string CheckOutFolder(const std::string& folder);
  // Writes the four files into `folder` (made when missing). Each goes to a
  // temporary name first; only when all four are written are they renamed
  // into place. On failure nothing new is left (not even a folder it made)
  // and `error` says what failed.
  static bool Write(const std::string& folder, const std::string& name, const GeneratedRoom& room, std::string& error);

  // A room as one JSON object and back, to hand it from the process that
  // made it to the one that writes it (the generator's workers, the game's
  // room maker). FromJson takes what is missing as empty.
  static nlohmann::json ToJson(const GeneratedRoom& room);
  static GeneratedRoom FromJson(const nlohmann::json& j);
};
