// Whole-file reads and atomic whole-file writes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::optional<std::string> readFile(const std::filesystem::path& path);
// `path` once "..", "." and symbolic links are resolved, when that lies strictly inside
// `folder` (resolved the same way); none otherwise, or when the path holds a zero byte.
std::optional<std::filesystem::path> resolvedInside(const std::filesystem::path& folder,
                                                    const std::filesystem::path& path);
// Writes to a temporary file beside the target, flushes it to disk and renames it over the
// target, so a reader sees the old content or the new, never a part. The file is created
// readable by the owner only when `ownerOnly` is set.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view content,
                         bool ownerOnly = false);

}  // namespace platform
