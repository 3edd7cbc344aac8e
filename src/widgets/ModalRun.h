// How the launcher's boxes run: modal to their owner window only, never to
// the whole program, so the download window (which has no owner) keeps its
// Pause, Resume and Cancel while a box is open; every box that runs is known,
// so closing the main window can dismiss them all; and a box that the
// window system never shows cannot hold the program.
#pragma once

class QDialog;

namespace quilo {

// Shows the box modal to its owner (a box without an owner blocks no other
// window) and returns its result once it has closed, as QDialog::exec does.
// A box asked for while the program is ending is not shown: it gives
// Rejected at once. A box that the window system has not shown a few
// seconds after it was asked to (while its owner is on screen) is shown
// again, and dismissed as if closed when it still does not come up.
int RunModal(QDialog& box);

// Whether a box runs now.
bool ModalBoxOpen();

// Dismisses every box that runs now, the innermost first, as the user
// would with Esc (each returns Rejected to its caller).
void DismissOpenBoxes();

}  // namespace quilo
