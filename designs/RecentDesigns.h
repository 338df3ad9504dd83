#pragma once
// 最近的方案: the designs this user opened or saved last, newest first, kept in a small text file
// of the user's data folder (one absolute path a line).

#include <QString>
#include <QStringList>

constexpr int RecentDesignCount = 5;

// The file the list is kept in, beside the user's template database.
QString RecentDesignsFile(const QString& templateDatabase);
QStringList ReadRecentDesigns(const QString& listFile);
// Puts the design first (once), keeps the newest RecentDesignCount and writes the list back.
// Returns the new list; a list that cannot be written is still returned.
QStringList RememberDesign(const QString& listFile, const QString& designPath);
