#pragma once
#include <QByteArray>

// The blank honour certificate the preview shows until a sample picture is imported: a JPEG
// stored in the program as data.
QByteArray DefaultBackground();
