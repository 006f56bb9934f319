/*
 * Compares paths by filesystem identity and treats any error, such as a missing path, as no match.
 * FolderHoldsFile checks the file's parent as written, then the parent of its canonical path.
 */
#include "SameFile.h"

#include <filesystem>
#include <system_error>

bool IsSameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

bool FolderHoldsFile(const std::string& folder, const std::string& file) {
    const std::filesystem::path given(file);
    if (IsSameFile(folder, given.has_parent_path() ? given.parent_path().string() : ".")) return true;
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(given, error);
    return !error && IsSameFile(folder, resolved.parent_path().string());
}
