#pragma once
// A design put to work: its certificate as a document, and its roster loaded with each field
// bound to the column of its heading, as an import of that roster binds it. The main window
// and the command line both open designs through these.

#include <QString>
#include <QStringList>

#include "designs/Design.h"

// Writes the design's texts, pictures and 落款保持不变 into the model, as the program's writes.
void WriteDesignInto(CertificateModel& model, const Design& design);
// The design's certificate: its texts, pictures and 落款保持不变 in a document.
CertificateDocument DocumentOfDesign(const Design& design);

enum class RosterOpening {
    NoRoster,    // the design has none: the records are left empty
    Opened,      // loaded and bound
    Missing,     // the file is not there: the records hold its path and header row only
    Unreadable,  // the file is there and cannot be read: `reason` says why
};

// Loads `rosterPath` (with `headerRowText`) into fresh records and binds each field whose
// heading is given to the first column of that heading. Headings the roster lacks leave their
// field unbound and are listed in `notFound`, each once.
RosterOpening OpenRoster(const QString& rosterPath, const QString& headerRowText,
                         const std::array<QString, BindableFieldCount>& headings, RecordsState& records,
                         QStringList& notFound, QString& reason);
