// The application's folders, all under the app home of the current process:
// Documents, Library, and Library/Caches. Each is created when first asked for.
#pragma once

#include <filesystem>

namespace platform {

std::filesystem::path homeFolder();
std::filesystem::path documentsFolder();
std::filesystem::path libraryFolder();
std::filesystem::path cachesFolder();
// The application bundle (read-only resources).
std::filesystem::path bundleFolder();

}  // namespace platform
