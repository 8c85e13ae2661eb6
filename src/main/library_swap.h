#pragma once

// Putting a library listed anew in place of the one in use, on the event loop, in one step:
// the globals that hold the library, its artist index and the search bar's word list are
// exchanged whole, and whatever pointed into the old library is pointed into the new one
// (the folder the file view shows, the live filter's matches, the selection in either). The
// last search's result holds copies of its texts and stays as it is.
//
// Event loop only (start-up before the loop runs).

#include "client/indexed_library.h"
#include "ui/app.h"

namespace app {

// Exchanges `listed` with the library in use (globals::SongLibrary, client::ARTIST_TREE,
// globals::ArtistTreeContent): after it `listed` holds the old ones. Nothing is freed.
void InstallLibrary(client::IndexedLibrary& listed);

// InstallLibrary, the library marked as in (ui::LIBRARY(): the loading line goes), and the
// browser kept where it stood: the file view stays in the same
// folder, else the nearest one above it that is still there, with the same entry selected
// where it is still there (else the row where it stood), the rows scrolled as they were
// unless the selection would leave the screen; an open live filter ranks the folder's
// entries again for its text, the selection kept on the same entry. Fast: frees nothing and
// asks the server nothing.
void SwapLibrary(ui::Application& screen, client::IndexedLibrary& listed);

// SwapLibrary, then the frame that shows it, with the suggestions for a search being typed
// made again from the new word list.
void TakeNewLibrary(ui::Application& screen, client::IndexedLibrary& listed);

}  // namespace app
