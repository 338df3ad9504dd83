#pragma once
// 打开方案…, 保存方案, 方案另存为… and 最近的方案 on the main window, and its title bar, which names
// the design and marks unsaved changes: views and file dialogs over the session's design commands.

#include <QObject>

class MainWindow;
class Session;

class DesignMenu final : public QObject {
    Q_OBJECT
public:
    explicit DesignMenu(MainWindow& window);

    void OpenDesign();    // 打开方案…
    bool SaveDesign();    // 保存方案: as 方案另存为… while there is no design yet
    bool SaveDesignAs();  // 方案另存为…

private:
    void ShowRecentDesigns();
    void ShowTitle();

    MainWindow& window_;
    Session& session_;
};
