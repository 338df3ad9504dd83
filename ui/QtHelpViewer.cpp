/*
 * Keeps at most one help window per owner widget. ShowHelp reuses the owner's open window when it
 * shows the same help file; otherwise it closes that window and opens a new one. Either way the
 * window is brought to the front.
 */
#include "ui/QtHelpViewer.h"

#include "ui/HelpWindow.h"

void QtHelpViewer::ShowHelp(QWidget* owner, const QString& helpFilePath) {
    // Windows closed meanwhile have deleted themselves; forget them.
    std::erase_if(windows_, [](const auto& entry) { return entry.second.isNull(); });

    HelpWindow* window = WindowFor(owner);
    if (window == nullptr || window->HelpFilePath() != helpFilePath) {
        if (window != nullptr) window->close();
        window = new HelpWindow(owner, helpFilePath);
        // Deleting on close nulls the QPointer, which the erase_if at the start of the next call
        // then drops.
        window->setAttribute(Qt::WA_DeleteOnClose);
        windows_[owner] = window;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

HelpWindow* QtHelpViewer::WindowFor(QWidget* owner) const {
    const auto found = windows_.find(owner);
    return found == windows_.end() ? nullptr : found->second.data();
}
