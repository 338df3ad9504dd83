/*
 * Binds the main window's design actions and recent-designs submenu to the session, and keeps the
 * window title current. The constructor connects the three actions to member slots. It rebuilds
 * the recent list and the title on every session design change, and refreshes the title when the
 * certificate or the roster changes. It also installs the window's close check, which asks the
 * session to settle unsaved work. Open and save only obtain a path through the injected file
 * dialogs; the session does the file work.
 */
#include "ui/DesignMenu.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "designs/DesignFile.h"
#include "ui/MainWindow.h"

DesignMenu::DesignMenu(MainWindow& window) : QObject(&window), window_(window), session_(window.Session_()) {
    const MainWindowControls& controls = window.Controls();
    connect(controls.OpenDesign, &QAction::triggered, this, &DesignMenu::OpenDesign);
    connect(controls.SaveDesign, &QAction::triggered, this, &DesignMenu::SaveDesign);
    connect(controls.SaveDesignAs, &QAction::triggered, this, &DesignMenu::SaveDesignAs);
    // Every change of the certificate, the roster or a binding may make the design differ.
    connect(&session_, &Session::DesignChanged, this, [this] {
        ShowRecentDesigns();
        ShowTitle();
    });
    connect(&session_.Certificate(), &CertificateModel::Changed, this, &DesignMenu::ShowTitle);
    connect(&session_.Records(), &RecordsModel::Changed, this, &DesignMenu::ShowTitle);
    // Only Stay keeps the window open; NoChanges and Proceed both let it close.
    window.MayClose = [this] { return session_.SettleUnsavedDesign() != LeaveDesign::Stay; };
    ShowRecentDesigns();
    ShowTitle();
}

void DesignMenu::ShowTitle() {
    window_.setWindowTitle(session_.WindowTitle());
}

void DesignMenu::ShowRecentDesigns() {
    QMenu* menu = window_.Controls().RecentDesigns;
    menu->clear();
    const QStringList& recent = session_.Designs().Recent;
    for (int i = 0; i < recent.size(); ++i) {
        // The path is captured by value in the item's lambda, so it stays usable after the list it
        // came from changes.
        const QString path = recent[i];
        // Items are numbered from 1 with an ampersand, so the first path reads "&1 path" and its
        // digit acts as the menu mnemonic.
        QAction* item = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(path)));
        item->setObjectName(QStringLiteral("菜单项_最近的方案%1").arg(i + 1));
        // Queued: opening a design rebuilds this menu, the item included.
        connect(
            item, &QAction::triggered, this, [this, path] { session_.OpenDesign(path); }, Qt::QueuedConnection);
    }
    // With no recent paths the submenu stays in the menu but greyed out.
    menu->setEnabled(!recent.isEmpty());
}

void DesignMenu::OpenDesign() {
    const QString path = window_.Services_().Dialogs->ChooseFile(&window_, session_.DesignFolder(), DesignFileFilter());
    // An empty path means the dialog was cancelled, and nothing is opened.
    if (!path.isEmpty()) session_.OpenDesign(path);
}

bool DesignMenu::SaveDesign() {
    // Without a path there is no file to overwrite, so the save goes through the save dialog; its
    // false on cancel is passed on to the caller.
    if (session_.Designs().Path.isEmpty()) return SaveDesignAs();
    return session_.SaveDesign();
}

bool DesignMenu::SaveDesignAs() {
    const DesignState& designs = session_.Designs();
    // The dialog starts at the current design file or, with none yet, at 证书方案.tessaly inside the
    // session's design folder.
    const QString start = designs.Path.isEmpty()
                              ? QDir(session_.DesignFolder()).filePath(QStringLiteral("证书方案.tessaly"))
                              : designs.Path;
    QString path = window_.Services_().Dialogs->ChooseSaveFile(&window_, start, DesignFileFilter());
    if (path.isEmpty()) return false;
    // Only a name with no suffix at all gains .tessaly: "a" becomes "a.tessaly", while "a.txt" is
    // saved as typed.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".tessaly");
    return session_.SaveDesignAs(path);
}
