// Bound fields follow their column headings from one import to the next.
#include <gtest/gtest.h>

#include <QStringList>

#include "records/Rebinding.h"

namespace {
QString T(const char16_t* text) {
    return QString::fromUtf16(text);
}
}  // namespace

TEST(Rebinding, ColumnOfHeading) {
    const QStringList names{T(u" 姓名 "),       T(u"项目"),  QString(),  T(u"项目"),
                            T(u"\u3000名次\t"), T(u"姓 名"), T(u"Class")};
    // Blanks around the header cell or the heading, full-width ones too, are left out; a blank
    // inside is not, letters are compared as written, the first of two columns is taken, and a
    // blank heading names no column (not the blank header cell).
    const struct {
        const char16_t* heading;
        int column;
    } cases[] = {
        {u"姓名", 1},   {u"  姓名\u3000", 1}, {u"项目", 2}, {u"名次", 5}, {u"姓 名", 6},
        {u"姓名 x", 0}, {u"class", 0},        {u"学校", 0}, {u"", 0},     {u"  ", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColumnOfHeading(names, T(c.heading)), c.column) << "“" << T(c.heading).toStdString() << "”";
}

TEST(Rebinding, RebindByHeading) {
    struct Binding {
        BindableField Field;
        int IsBound;
        int Column;
    };
    const struct {
        const char* name;
        QStringList previous, current;
        std::vector<Binding> before, after;
        QStringList missing;
    } cases[] = {
        {"same headings elsewhere",
         {T(u"姓名"), T(u"项目"), T(u"学校")},
         {T(u"学校"), T(u" 姓名 "), T(u"项目")},
         {{SalutationNameField, 1, 1}, {SignatureField, 1, 3}, {Body3Field, 1, 2}},
         {{SalutationNameField, 1, 2}, {SignatureField, 1, 1}, {Body3Field, 1, 3}},
         {}},
        {"missing headings named in field order, each once",
         {T(u"姓名"), T(u"项目"), T(u"名次")},
         {T(u"姓名")},
         {{SalutationNameField, 1, 3}, {Body1Field, 1, 1}, {Body3Field, 1, 2}, {Body5Field, 1, 3}},
         {{SalutationNameField, 0, 0}, {Body1Field, 1, 1}, {Body3Field, 0, 0}, {Body5Field, 0, 0}},
         {T(u"名次"), T(u"项目")}},
        {"a blank heading",
         {T(u"姓名"), QString(), T(u"学校")},
         {T(u"姓名"), QString(), T(u"学校")},
         {{Body2Field, 1, 2}, {Body4Field, 1, 3}},
         {{Body2Field, 0, 0}, {Body4Field, 1, 3}},
         {T(u"（原第 2 列，无列名）")}},
        {"fields not bound stay as they are",
         {T(u"姓名"), T(u"项目")},
         {T(u"项目")},
         {{SalutationNameField, 0, 1}, {Body3Field, 0, 2}},
         {{SalutationNameField, 0, 1}, {Body3Field, 0, 2}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<FieldDataSource, BindableFieldCount> fields{};
        for (const Binding& b : c.before) fields[b.Field] = {b.IsBound, b.Column, {}};
        std::array<FieldDataSource, BindableFieldCount> expected{};
        for (const Binding& b : c.after) expected[b.Field] = {b.IsBound, b.Column, {}};
        EXPECT_EQ(RebindByHeading(fields, c.previous, c.current), c.missing);
        for (int field = 0; field < BindableFieldCount; ++field) {
            EXPECT_EQ(fields[field].IsBound, expected[field].IsBound) << "field " << field;
            EXPECT_EQ(fields[field].ColumnNumber, expected[field].ColumnNumber) << "field " << field;
        }
    }
}
