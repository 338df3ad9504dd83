#pragma once
// Names for screen readers: every control of a window is given the caption a sighted user reads
// for it, so that a screen reader (Orca) reads the window. Buttons, check boxes and radio
// buttons carry their caption already; a box, list or spin button takes the label just left of
// it on its row (else just above it), and without one the role its name says ("编辑框_主体1":
// "主体1").

class QWidget;

// Names every control of `window` that has no accessible name yet.
void NameControlsForScreenReaders(QWidget* window);
