#pragma once
// While the template database waits for a lock another program holds: after one second a wait
// cursor and a cancellable "模板文件正被其他程序占用…" over the window, both gone as soon as the
// wait ends, so that a held file never leaves a frozen window. Installed for as long as the
// object lives.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>  // QPointer needs the complete type
#include <QTimer>

class QWidget;

class DatabaseWait final : public QObject {
public:
    explicit DatabaseWait(QWidget* window);
    ~DatabaseWait() override;
    DatabaseWait(const DatabaseWait&) = delete;
    DatabaseWait& operator=(const DatabaseWait&) = delete;

    static constexpr int ShownAfterMilliseconds = 1000;

private:
    // Called by the database while it waits; false when the user cancelled.
    bool Waiting(int waitedMilliseconds);
    void End();

    QWidget* window_;
    QPointer<QProgressDialog> dialog_;
    QTimer endCheck_;
    QElapsedTimer lastCall_;
    bool cancelled_ = false;
    bool cursorSet_ = false;  // the wait cursor is ours to take back
};
