/*
 * Makes a template database for one test straight through SQLite's C API, apart from the program's
 * own database classes, so tests can set rows up and check them independently. The constructor
 * creates data/ in the temporary folder and runs the repository's schema into a new mb.mdb. Insert
 * and Rows each open a short-lived RawConnection of their own. Bytes and Overwrite treat the file
 * as plain bytes.
 */
#include "TemplateDatabaseFile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>

namespace {
// Holds one raw SQLite connection for its lifetime. An open failure is reported to the test, but
// the destructor still closes the handle.
class RawConnection {
public:
    explicit RawConnection(const QString& path, int flags) {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle_, flags, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << path.toStdString() << ": " << sqlite3_errmsg(handle_);
        }
    }
    ~RawConnection() { sqlite3_close_v2(handle_); }
    sqlite3* handle() const { return handle_; }

private:
    sqlite3* handle_ = nullptr;
};
}  // namespace

QByteArray TemplateSchema() {
    QFile file(QStringLiteral(TESSALY_SOURCE_DIR "/data/schema.sql"));
    if (!file.open(QIODevice::ReadOnly)) ADD_FAILURE() << "data/schema.sql is missing";
    return file.readAll();
}

TemplateDatabaseFile::TemplateDatabaseFile() {
    QDir(folder_.path()).mkpath(QStringLiteral("data"));
    // Only here is the file created. Later connections open it without SQLITE_OPEN_CREATE.
    RawConnection connection(Path(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    char* problem = nullptr;
    // sqlite3_exec runs every statement of the schema text in turn. Its error text has to be
    // released with sqlite3_free.
    if (sqlite3_exec(connection.handle(), TemplateSchema().constData(), nullptr, nullptr, &problem) != SQLITE_OK) {
        ADD_FAILURE() << "schema: " << (problem ? problem : "");
        sqlite3_free(problem);
    }
}

QString TemplateDatabaseFile::Path() const {
    return folder_.path() + QStringLiteral("/data/mb.mdb");
}

void TemplateDatabaseFile::Insert(const std::vector<std::optional<QString>>& columns) {
    RawConnection connection(Path(), SQLITE_OPEN_READWRITE);
    sqlite3_stmt* statement = nullptr;
    const char* text =
        "insert into 证书模板 (模板名称, 抬头称谓, 落款署名, 主体1, 主体2, 主体3, 主体4, 主体5) "
        "values (?, ?, ?, ?, ?, ?, ?, ?)";
    ASSERT_EQ(sqlite3_prepare_v2(connection.handle(), text, -1, &statement, nullptr), SQLITE_OK);
    // All eight parameters are always bound; entries past the end of columns, or nullopt, bind
    // Null. SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 goes away at the end of each
    // pass.
    for (int i = 0; i < 8; ++i) {
        if (i < static_cast<int>(columns.size()) && columns[static_cast<std::size_t>(i)]) {
            const QByteArray utf8 = columns[static_cast<std::size_t>(i)]->toUtf8();
            sqlite3_bind_text(statement, i + 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(statement, i + 1);
        }
    }
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(connection.handle());
    sqlite3_finalize(statement);
}

void TemplateDatabaseFile::InsertNamed(const QString& name, const QString& firstText) {
    Insert({name, firstText, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
}

std::vector<RawTemplateRow> TemplateDatabaseFile::Rows() const {
    std::vector<RawTemplateRow> rows;
    RawConnection connection(Path(), SQLITE_OPEN_READONLY);
    sqlite3_stmt* statement = nullptr;
    const char* text =
        "select 模板名称, 抬头称谓, 落款署名, 主体1, 主体2, 主体3, 主体4, 主体5 from 证书模板 order by rowid";
    if (sqlite3_prepare_v2(connection.handle(), text, -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(connection.handle());
        return rows;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        RawTemplateRow row;
        for (int i = 0; i < 8; ++i) {
            // Nulls are told apart by column type, so a stored empty text comes back as "" and
            // only Null comes back as nullopt. The byte count keeps any NUL inside a text.
            if (sqlite3_column_type(statement, i) == SQLITE_NULL) {
                row.Columns.emplace_back(std::nullopt);
            } else {
                const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                row.Columns.emplace_back(QString::fromUtf8(bytes, sqlite3_column_bytes(statement, i)));
            }
        }
        rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
}

QByteArray TemplateDatabaseFile::Bytes() const {
    QFile file(Path());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void TemplateDatabaseFile::Overwrite(const QByteArray& bytes) const {
    QFile file(Path());
    // Truncate drops the old contents, so even empty bytes leave a zero-length file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}
