#pragma once
// The roster side of the session: the imported table and its loaded sheet, the binding of fields
// to columns, the record stepped to and the record the bound boxes show, and what the data
// controls offer. Changed() follows every change; the window's data controls and status bar show
// it and hold nothing of their own.

#include <QObject>
#include <QString>

#include "records/Records.h"

class RecordsModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const RecordsState& State() const { return state_; }
    // For the session's commands (and tests that set up a roster by hand); Notify() after.
    RecordsState& State() { return state_; }
    void Notify() { emit Changed(); }

    int Count() const { return RecordCount(state_.Data); }
    // The record the bound boxes show: the one last shown, or record 1 right after a binding; 0
    // when no bound field shows a record.
    int Shown() const;
    bool AnyBound() const;

    // What the data controls offer: 导入EXCEL (外部数据 chosen), the seven data-source boxes,
    // 上一条/下一条 and 转到, 批量打印….
    bool ExternalData() const { return externalData_; }
    bool SourcesOffered() const { return sourcesOffered_; }
    bool Stepping() const { return stepping_; }
    bool BatchOffered() const { return batchOffered_; }

    // The status bar: "第 3 / 30 条：王磊", "表格中没有记录（只有标题行）", … (empty without a
    // roster), and "名单：…" with the roster's file name.
    QString StatusText() const;
    QString RosterText() const;

private:
    friend class Session;
    RecordsState state_;
    int shown_ = 0;  // the record last written into the bound boxes
    bool externalData_ = false;
    bool sourcesOffered_ = false;
    bool stepping_ = false;
    bool batchOffered_ = false;

signals:
    void Changed();
};
