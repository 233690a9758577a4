/*
 * Reads whole files, writes them through a renamed temporary file, and checks that a path resolves
 * inside a folder.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>

namespace platform {

std::optional<std::string> readFile(const std::filesystem::path& path) {
  // Only regular files: a folder or a pipe would make the stream throw or block.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A read that stopped on an error gives none, not a partial content.
  if (in.bad()) return std::nullopt;
  return content;
}

std::optional<std::filesystem::path> resolvedInside(const std::filesystem::path& folder,
                                                    const std::filesystem::path& path) {
  if (path.native().find('\0') != std::string::npos) return std::nullopt;
  std::error_code ec;
  // weakly_canonical follows links in the part that exists and normalizes the rest lexically, so a
  // path to a file not yet made can still be checked.
  auto root = std::filesystem::weakly_canonical(folder, ec);
  if (ec) return std::nullopt;
  auto resolved = std::filesystem::weakly_canonical(path, ec);
  if (ec) return std::nullopt;
  auto inside = resolved.lexically_relative(root);
  // With folder /a: /a/b gives "b" and passes; /a itself gives "." and /a/../c gives "../c", both
  // refused.
  if (inside.empty() || inside == "." || *inside.begin() == "..") return std::nullopt;
  return resolved;
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view content,
                         bool ownerOnly) {
  std::error_code ec;
  // A failure here is left to the open below, which then fails.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // Unique within the process by the counter, across processes by the pid.
  static std::atomic<unsigned long> counter{0};
  auto temporary = path;
  // For example "data.json" becomes "data.json.tmp-4242-1".
  temporary += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly ? 0600 : 0644);
  if (fd < 0) return false;
  const char* data = content.data();
  std::size_t left = content.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  // The data must be on disk before the rename makes the name point at it.
  ok = ok && ::fsync(fd) == 0;
  // close runs even after an earlier failure, since it is evaluated first, so the descriptor is
  // always released.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
  // Removes the temporary file after any failure, also when only the rename failed.
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace platform
