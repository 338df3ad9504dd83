/*
 * Turns a template database failure into the text the template windows show. FailureOf picks whose
 * failure counts, WithReason adds a reason line, and the other functions build fixed messages on
 * it or check a name before a save.
 */
#include "ui/TemplateMessages.h"

#include <QDir>

#include "templates/TemplateStore.h"

DatabaseFailure FailureOf(const DatabaseConnection& connection, const RecordSet& records) {
    // When the connection never opened, the record set's last failure says nothing about it, so
    // the opening's own failure is reported instead.
    return connection.IsDatabaseOpen() ? records.LastFailure() : connection.OpenFailure();
}

QString WithReason(const QString& message, DatabaseFailure failure, const QString& databasePath) {
    const QString file = QDir::toNativeSeparators(databasePath);
    QString reason;
    switch (failure) {
    case DatabaseFailure::ReadOnly: reason = QStringLiteral("模板文件“%1”是只读的，不能写入。").arg(file); break;
    case DatabaseFailure::DiskFull: reason = QStringLiteral("磁盘已满，模板文件“%1”无法写入。").arg(file); break;
    case DatabaseFailure::TooLong:
        reason = QStringLiteral("模板名称或某一项文字超过%1个字符，请缩短后再保存。").arg(TemplateTextLimit);
        break;
    case DatabaseFailure::Damaged: reason = QStringLiteral("模板文件“%1”已损坏或为空。").arg(file); break;
    case DatabaseFailure::Unavailable: reason = QStringLiteral("模板文件“%1”不存在或无法打开。").arg(file); break;
    case DatabaseFailure::Busy:
        reason = QStringLiteral("模板文件“%1”正被其他程序占用，请稍后再试。").arg(file);
        break;
    case DatabaseFailure::None:
    // None and Other have no reason to give, so the message is returned alone, with no empty
    // second line.
    case DatabaseFailure::Other: break;
    }
    // For example, Busy gives the message, a newline, then the reason naming the file with the
    // platform's native separators.
    return reason.isEmpty() ? message : message + QLatin1Char('\n') + reason;
}

QString SaveFailedMessage(DatabaseFailure failure, const QString& databasePath) {
    return WithReason(QStringLiteral("模板保存失败！"), failure, databasePath);
}

QString RefusedTemplateName(RecordSet& records, const QString& name) {
    // An empty name would be stored as Null, which no query by name finds again.
    if (name.isEmpty()) return QStringLiteral("请输入模板名称！");
    if (CountTemplates(records, name) > 0) return QStringLiteral("当前已有同名模板，请更换模板名称！");
    return {};
}

QString DamagedTemplateFileMessage(const QString& databasePath) {
    return QStringLiteral("模板文件“%1”已损坏或为空，无法读出其中的模板。文件没有被改动。")
        .arg(QDir::toNativeSeparators(databasePath));
}
