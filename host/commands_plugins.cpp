// Commands for the plug-ins' road: files the page would have stored for the image saver, and
// how the photo album ends the saves that follow.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "host/commands.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/photo_album.h"

namespace host {
namespace {

// A relative path that stays where it is put: no root, no "..".
bool staysInside(const std::filesystem::path& path) {
  // Empty paths and any path with a root name or root directory, such as "/etc", are refused; the
  // test looks only at the path's text.
  if (path.empty() || path.has_root_path()) return false;
  for (const auto& part : path) {
    // Whole path elements are compared, so "a/../b" fails while a name like "..x" passes.
    if (part == "..") return false;
  }
  return true;
}

std::optional<std::string> checkNoCloudPut(const std::string& argument) {
  auto space = argument.find(' ');
  // The argument splits at its first blank; no blank, or an empty first or second part, is
  // refused. Any later blanks belong to the target path.
  if (space == std::string::npos || space == 0 || space + 1 == argument.size()) {
    return "needs a bundle file and a path below NoCloud";
  }
  if (!staysInside(argument.substr(0, space)) || !staysInside(argument.substr(space + 1))) {
    return "both paths must be relative and must not climb out with ..";
  }
  return std::nullopt;
}

std::optional<std::string> noCloudPut(const std::string& argument) {
  auto space = argument.find(' ');
  // Read relative to the bundle folder; the check has already kept both paths from climbing out of
  // their folders.
  auto bytes = platform::readFile(platform::bundleFolder() / argument.substr(0, space));
  if (!bytes) return "no such bundle file";
  auto target = platform::libraryFolder() / "NoCloud" / argument.substr(space + 1);
  std::error_code ec;
  // Missing parent folders are created first; an error here or in the atomic write reports the
  // full target path.
  std::filesystem::create_directories(target.parent_path(), ec);
  if (ec || !platform::writeFileAtomically(target, *bytes)) {
    return "cannot write " + target.string();
  }
  return std::nullopt;
}

const std::map<std::string, platform::PhotoAlbum::SaveOutcome>& albumOutcomes() {
  using Outcome = platform::PhotoAlbum::SaveOutcome;
  // One table serves both the check and the run, so the accepted words and the outcomes set stay
  // in step.
  static const std::map<std::string, Outcome> table = {
      {"saves", Outcome::Save}, {"fails", Outcome::Fail}, {"raises", Outcome::Raise}};
  return table;
}

}  // namespace

void registerPluginCommands(CommandRegistry& registry) {
  registry.add("nocloud-put",
               {"nocloud-put <bundle file> <path>",
                "stores a copy of a bundle file in the app's Library/NoCloud folder, as the page "
                "does through the container's file facilities",
                checkNoCloudPut, noCloudPut});
  registry.add("album",
               {"album saves|fails|raises",
                "how the photo album ends the saves that follow: as asked, with an error (a full "
                "disk, a refused permission), or with the save call itself raising",
                [](const std::string& outcome) -> std::optional<std::string> {
                  if (!albumOutcomes().count(outcome)) return "needs saves, fails or raises";
                  return std::nullopt;
                },
                [](const std::string& outcome) {
                  // at() finds the word because the check refused any word missing from the table.
                  platform::PhotoAlbum::shared().setSaveOutcome(albumOutcomes().at(outcome));
                  return std::optional<std::string>();
                }});
}

}  // namespace host
