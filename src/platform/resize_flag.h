#pragma once
// A change of the terminal's size (SIGWINCH), set by the signal thread and
// taken by the screen when it next draws.

// Notes a change (the signal thread; tests).
void NoteResize();
// Whether the size changed since the last call; clears the note.
bool TakeResize();
