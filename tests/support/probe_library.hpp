#pragma once

#include <filesystem>

// A small shared library under a file name of its own, so that a test can tell whether the code
// under test left it loaded or unloaded it. Every probe is a fresh copy: what one test leaves
// loaded does not show in another.
namespace quillmere::test {

class ProbeLibrary {
  public:
    ProbeLibrary();
    ~ProbeLibrary();
    ProbeLibrary(const ProbeLibrary&) = delete;
    ProbeLibrary& operator=(const ProbeLibrary&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

    // Whether the process has the library loaded now.
    [[nodiscard]] bool loaded() const;

  private:
    std::filesystem::path path_;
};

}  // namespace quillmere::test
