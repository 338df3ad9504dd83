#pragma once
// A template database file made for one test from the repository's schema, in a folder of its
// own, with direct access to its rows for setting up and checking what the program stored.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <vector>

struct RawTemplateRow {
    std::vector<std::optional<QString>> Columns;  // 模板名称, 抬头称谓, 落款署名, 主体1 … 主体5
};

class TemplateDatabaseFile {
public:
    // Makes <folder>/data/mb.mdb holding the empty table.
    TemplateDatabaseFile();
    QString RunDirectory() const { return folder_.path(); }
    QString Path() const;

    // Inserts a row directly; nullopt stores Null.
    void Insert(const std::vector<std::optional<QString>>& columns);
    void InsertNamed(const QString& name, const QString& firstText = {});
    // Every row in stored order, Nulls as nullopt.
    std::vector<RawTemplateRow> Rows() const;
    QByteArray Bytes() const;
    void Overwrite(const QByteArray& bytes) const;

private:
    QTemporaryDir folder_;
};

// The schema the build makes the delivered file from.
QByteArray TemplateSchema();
