// Every input that once broke a workbook fuzz target, replayed the way the target reads it.

#include <gtest/gtest.h>

#include "tools/workbook-writers/FuzzInputs.h"

#include <QDir>
#include <QFile>

// Each saved .bin input goes through the same byte builder as its fuzz target, chosen by its xls-
// or xlsx- name prefix, and is then loaded under FuzzLimits; a null result from
// SheetInvariantBreach means its checks found nothing to report.
TEST(FuzzFixtures, LoadSoundly) {
    const QDir dir(QStringLiteral(TESSALY_SOURCE_DIR "/tests/workbook/fixtures"));
    const QStringList names = dir.entryList({QStringLiteral("*.bin")}, QDir::Files, QDir::Name);
    // An empty fixture directory fails outright, so a wrong path cannot pass with no cases run.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray input = file.readAll();
        const std::string_view view(input.constData(), static_cast<std::size_t>(input.size()));
        const bool xls = name.startsWith(QStringLiteral("xls-"));
        // A name with neither prefix stops the test rather than being read as xlsx.
        ASSERT_TRUE(xls || name.startsWith(QStringLiteral("xlsx-"))) << name.toStdString();
        const QByteArray bytes = xls ? WorkbookWriters::XlsFuzzBytes(view) : WorkbookWriters::XlsxFuzzBytes(view);
        const char* breach = WorkbookWriters::SheetInvariantBreach(LoadWorkbookBytes(bytes, WorkbookWriters::FuzzLimits()));
        EXPECT_EQ(breach, nullptr) << name.toStdString() << ": " << breach;
    }
}
