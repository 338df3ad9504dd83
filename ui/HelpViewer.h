#pragma once
#include <QString>

class QWidget;

// Shows a compiled help file at its default topic, owned by a window.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    virtual void ShowHelp(QWidget* owner, const QString& helpFilePath) = 0;
};
