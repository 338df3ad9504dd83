#pragma once
// What a spreadsheet program shows for a cell in a column wide enough: a stored number under
// its number format code, or a text under the code's text section. A code is parsed once and
// then applied to every cell that uses it.

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace NumberFormats {
// The code of a format id that a file leaves undefined: the Chinese (PRC) forms for the date
// ids (14, 22, 27-36, 50-58), the other built-in ids of the table; empty for an id without a
// built-in code. legacyDefaults adds the en-US currency and accounting codes (5-8, 41-44) that
// old workbooks leave to the reader. A code the file spells for an id always wins over this.
QString BuiltinCode(int id, bool legacyDefaults);
// General: "0" for zero, else the shortest form with up to 15 significant digits (%.15G).
QString GeneralText(double value);
}  // namespace NumberFormats

class NumberFormat {
public:
    // An empty or unreadable code formats like General.
    explicit NumberFormat(QStringView code);
    ~NumberFormat();
    NumberFormat(NumberFormat&&) noexcept;
    NumberFormat& operator=(NumberFormat&&) noexcept;

    bool isGeneral() const { return general_; }
    QString FormatNumber(double value, bool date1904) const;
    // True when text cells are shown as stored (no text section in the code).
    bool showsTextAsStored() const { return textSection_ < 0; }
    QString FormatText(const QString& text) const;

    struct Section;

private:
    std::vector<Section> sections_;
    bool general_ = true;
    int textSection_ = -1;
};
