/*
 * Builds the application's folder paths from the current process's options. Documents, Library and
 * Caches are created on every call; a creation error is ignored and the path is returned anyway.
 */
#include "platform/folders.h"

#include <system_error>

#include "platform/process.h"

namespace platform {
namespace {
std::filesystem::path ensured(std::filesystem::path path) {
  std::error_code ignored;
  // create_directories also makes Library when Caches is asked for first.
  std::filesystem::create_directories(path, ignored);
  return path;
}
}  // namespace

std::filesystem::path homeFolder() {
  return Process::current().options().appHome;
}
std::filesystem::path documentsFolder() {
  return ensured(homeFolder() / "Documents");
}
std::filesystem::path libraryFolder() {
  return ensured(homeFolder() / "Library");
}
std::filesystem::path cachesFolder() {
  return ensured(homeFolder() / "Library" / "Caches");
}
std::filesystem::path bundleFolder() {
  return Process::current().options().bundlePath;
}

}  // namespace platform
