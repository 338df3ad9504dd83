/*
 * Converts the program's "description|patterns" filter notation into Qt's and asks Qt's open-file
 * dialog for a path. OpenFileDialog runs any FileDialogs implementation and keeps its last chosen
 * name when the user cancels.
 */
#include "ui/FileDialogs.h"

#include <QFileDialog>

namespace {
// "所有图片(*.jpg;*.bmp;*.png)|*.jpg;*.bmp;*.png" → "所有图片 (*.jpg *.bmp *.png)"
QString ToQtFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    // A filter without '|' is handed to Qt unchanged.
    if (parts.size() < 2) return filter;
    QString description = parts[0];
    const qsizetype open = description.indexOf(QLatin1Char('('));
    // The pattern list inside the description is cut off, because Qt gets it again in the bracket
    // appended below.
    if (open >= 0) description.truncate(open);
    QString patterns = parts[1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    return description.trimmed() + QStringLiteral(" (") + patterns + QLatin1Char(')');
}
}  // namespace

QString QtFileDialogs::ChooseFile(QWidget* parent, const QString& initialFolder, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, QString(), initialFolder, ToQtFilter(filter));
}

void OpenFileDialog::Show(FileDialogs& dialogs, QWidget* parent) {
    const QString chosen = dialogs.ChooseFile(parent, InitialFolder, Filter);
    if (!chosen.isEmpty()) FileName = chosen;
}
