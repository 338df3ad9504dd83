#pragma once
// The template store: named sets of a certificate's wording in the table 证书模板 of the
// template database. Each routine runs on one window's record set, attached to that window's
// connection, and leaves the record set closed. Names are always bound as query parameters, so a
// name may hold any character, an apostrophe included.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

class RecordSet;

constexpr int TemplateTextCount = 7;
// 抬头称谓, 落款署名, 主体1 … 主体5: the order in which every routine and window visits them.
using TemplateTexts = std::array<QString, TemplateTextCount>;

// The column of each text, in the order of TemplateTexts.
const std::array<QString, TemplateTextCount>& TemplateTextColumns();
QString TemplateNameColumn();

// One row of the table: the name and the seven texts. Null reads as the empty text.
struct TemplateRecord {
    QString Name;
    TemplateTexts Texts;
};

// The name a template is saved under, from the name window and the edit window alike: spaces
// carry no meaning in a name, the ASCII one and the full-width one (GBK A1 A1) alike, so both
// are taken out; control and invisible format characters (a byte-order mark, a zero-width
// space …) at either end are taken off, since no one can see or type them in a list.
QString SavedTemplateName(const QString& typed);

// Every name and text holds at most this many characters.
constexpr int TemplateTextLimit = 255;

// The database file delivered in the run directory.
QString TemplateDatabasePath(const QString& runDirectory);
// The database file this user reads and writes: the delivered one where the run directory's
// data folder can be written (a copy run from its build or unpacked folder); otherwise, for an
// installed copy, <userDataDirectory>/data/mb.mdb, made from the delivered one the first time it
// is needed. When that copy cannot be made, the delivered one, which can then only be read.
// A run directory under /usr (a packaged copy) counts as not writable even for root: the
// system's files are never written at run time.
QString UserTemplateDatabasePath(const QString& runDirectory, const QString& userDataDirectory);
// The template database of the user running the program from `runDirectory`: the run
// directory's own where it can be written, otherwise the user's copy under the XDG data directory
// ($XDG_DATA_HOME/tessaly, by default ~/.local/share/tessaly).
QString TemplateDatabaseForUser(const QString& runDirectory);
QString ListAllQuery();
QString ByNameQuery();  // the name is its one parameter

// The names in stored order; none when the query cannot run (records.LastFailure() says why).
QStringList ListTemplateNames(RecordSet& records);
// The first row of that name; seven empty texts when there is none or the query cannot run.
TemplateTexts ReadTemplate(RecordSet& records, const QString& name);
// The number of rows of that name, -1 when the query cannot run.
std::int32_t CountTemplates(RecordSet& records, const QString& name);
// Stores a new row; false when nothing was stored (a text too long, the file not writable …;
// records.LastFailure() says which).
bool AddTemplate(RecordSet& records, const TemplateRecord& record);

// Stores a new row when no row has its name yet: the look for the name and the insert are one
// write transaction, so that copies of the program saving the same name at once store it once.
// Failed: nothing stored (records.LastFailure() says why; Busy when another program held the
// file past the wait).
enum class TemplateAdd { Added, NameTaken, Failed };
TemplateAdd AddNewTemplate(RecordSet& records, const TemplateRecord& record);

enum class TemplateChange { Changed, NoSuchTemplate, NameTaken, Failed };
// Changes the first row named `oldName`: its name when `newName` is given (NameTaken, nothing
// changed, when a row has that name already: looked for in the same transaction), and its seven
// texts.
TemplateChange ChangeTemplate(RecordSet& records, const QString& oldName, const std::optional<QString>& newName,
                              const TemplateTexts& texts);
// Deletes the first row of that name; false when none was deleted.
bool DeleteTemplate(RecordSet& records, const QString& name);

// Which template the chooser shows, and whether the edit window's texts were changed since.
struct TemplateSelection {
    QString SelectedTemplateName;
    bool TemplateChanged = false;
};
