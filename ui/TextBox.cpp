/*
 * Re-emits textChanged for unchanged text, which setText would not signal.
 */
#include "ui/TextBox.h"

#include <QLineEdit>

void WriteBoxText(QLineEdit* box, const QString& text) {
    if (!box) return;
    if (box->text() == text)
        emit box->textChanged(text);
    else
        box->setText(text);
}
