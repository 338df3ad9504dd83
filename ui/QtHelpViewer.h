#pragma once
// The program's own help viewer behind the HelpViewer seam: one help window per owner, raised
// again when it is asked for a second time.

#include <QPointer>
#include <map>

#include "ui/HelpViewer.h"

class HelpWindow;

class QtHelpViewer final : public HelpViewer {
public:
    void ShowHelp(QWidget* owner, const QString& helpFilePath) override;

    // The window open for owner, if any.
    HelpWindow* WindowFor(QWidget* owner) const;

private:
    std::map<QWidget*, QPointer<HelpWindow>> windows_;
};
