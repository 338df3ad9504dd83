#pragma once
// Small help projects compiled with chmcmd for the tests, and the manual the build delivers.

#include <QByteArray>
#include <QString>
#include <map>

// The manual in the run directory.
QString DeliveredHelpFile();

// Writes the files (name -> content) into folder and compiles project.hhp there with chmcmd.
// Returns the path of the compiled file, or an empty string (with the compiler's output in
// *log) when nothing was compiled.
QString CompileHelpProject(const QString& folder, const std::map<QString, QByteArray>& files, QString* log);

// A project file text; empty values leave the option out.
QByteArray HelpProject(const QByteArray& title, const QByteArray& defaultTopic, const QByteArray& contentsFile,
                       const QByteArray& fileList);

// A sitemap with one entry per (name, local) pair, all on one level.
QByteArray Sitemap(const std::map<int, std::pair<QByteArray, QByteArray>>& entries);

// A small PNG picture of the given size.
QByteArray PngPicture(int width, int height);
