#pragma once
#include <QString>

class QLineEdit;

// Writes a box's whole text from the program. Its change handling runs once for every write,
// also when the text stays the same, exactly as for typing.
void WriteBoxText(QLineEdit* box, const QString& text);
