#pragma once

// The Wine session of the Windows runs' prefix (QUILLMERE_WINEPREFIX).
namespace quillmere::test {

// Ends the prefix's Wine server and everything it runs. A server left by an earlier Wine program
// (the Windows unit tests, or an earlier run) keeps the desktop it made on that program's display,
// or on none: a run that draws starts its own, on its own virtual display. Fails the test (a
// fatal failure) when the server does not end.
void end_wine_session();

}  // namespace quillmere::test
