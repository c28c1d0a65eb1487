#pragma once

#include <filesystem>
#include <string>

// The Wine session of a prefix that the Windows runs share, and the paths they hand its programs.
namespace quillmere::test {

// Ends the Wine server of `prefix` and everything it runs. A server left by an earlier Wine
// program (the Windows unit tests, or an earlier run) keeps the desktop it made on that program's
// display, or on none: a run that draws starts its own, on its own virtual display. Fails the test
// (a fatal failure) when the server does not end.
void end_wine_session(const std::string& prefix);

// A path of this machine as a Windows program names it: through Wine's drive for the root.
[[nodiscard]] std::string windows_path(const std::filesystem::path& path);

}  // namespace quillmere::test
