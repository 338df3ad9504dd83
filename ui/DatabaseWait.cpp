#include "ui/DatabaseWait.h"

#include <QApplication>
#include <QCursor>

#include "templates/Database.h"

DatabaseWait::DatabaseWait(QWidget* window) : window_(window) {
    // The wait ends when the database stops asking: no call for a little while.
    endCheck_.setInterval(100);
    connect(&endCheck_, &QTimer::timeout, this, [this] {
        if (lastCall_.isValid() && lastCall_.elapsed() > 150) End();
    });
    SetDatabaseWaitHandler([this](int waited) { return Waiting(waited); });
}

DatabaseWait::~DatabaseWait() {
    SetDatabaseWaitHandler({});
    End();
}

bool DatabaseWait::Waiting(int waitedMilliseconds) {
    // Cancelled: every further wait of the same action (a look for the name, then the save) gives
    // up at once, until the program is back in its event loop.
    if (cancelled_) return false;
    lastCall_.start();
    if (waitedMilliseconds < ShownAfterMilliseconds) return true;
    if (!dialog_) {
        QWidget* parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : window_;
        dialog_ = new QProgressDialog(QStringLiteral("模板文件正被其他程序占用，正在等待……"), QStringLiteral("取消"), 0,
                                      0, parent);
        dialog_->setObjectName(QStringLiteral("数据库等待"));
        dialog_->setWindowTitle(QStringLiteral("请稍候"));
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->setMinimumDuration(0);
        connect(dialog_, &QProgressDialog::canceled, this, [this] { cancelled_ = true; });
        if (!cursorSet_) QApplication::setOverrideCursor(Qt::WaitCursor);
        cursorSet_ = true;
        dialog_->show();
        endCheck_.start();
    }
    // The window repaints and the button is heard between two looks at the lock.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!cancelled_) return true;
    End();
    QTimer::singleShot(0, this, [this] { cancelled_ = false; });
    return false;
}

void DatabaseWait::End() {
    endCheck_.stop();
    lastCall_.invalidate();
    // The dialog may already be gone with the window it was shown over; the cursor is ours still.
    delete dialog_;
    if (cursorSet_) QApplication::restoreOverrideCursor();
    cursorSet_ = false;
}
