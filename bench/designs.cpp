// Opening a design: a 2400 x 1600 certificate picture, a seal and a 30-row roster, from the
// file to the drawn preview (the archive read, both pictures checked and decoded, the roster
// loaded and bound by heading, the first record shown, both canvases drawn).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "app/Program.h"
#include "bench/BenchProgram.h"
#include "designs/DesignFile.h"
#include "tools/workbook-writers/XlsxWriter.h"
#include "ui/MainWindow.h"

namespace {
// Encodes into a byte array rather than a file, because the design carries its pictures as bytes;
// 90 is the quality passed to the writer of the format named.
QByteArray Encoded(const QImage& picture, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format, 90);
    return bytes;
}

// A stock picture with some detail, so that its JPEG is of a scan's size (not a flat colour).
QByteArray StockPicture() {
    QImage picture(2400, 1600, QImage::Format_RGB32);
    picture.fill(QColor(250, 240, 215));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Sixty frames, each inset 3 pixels further than the last, give the JPEG detail to encode: at
    // i = 59 the frame starts at 217 and is 1966 x 1166, drawn in (239, 99, 30).
    for (int i = 0; i < 60; ++i) {
        painter.setPen(QPen(QColor(180 + i % 60, 40 + i, 30), 6));
        painter.drawRect(40 + i * 3, 40 + i * 3, 2320 - i * 6, 1520 - i * 6);
    }
    painter.setFont(QFont(QStringLiteral("Noto Serif CJK SC"), 160));
    painter.drawText(QRect(0, 200, 2400, 400), Qt::AlignCenter, QStringLiteral("荣誉证书"));
    painter.end();
    return Encoded(picture, "JPEG");
}

QByteArray SealPicture() {
    QImage seal(400, 400, QImage::Format_RGB32);
    seal.fill(Qt::white);
    QPainter painter(&seal);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(200, 20, 20), 20));
    painter.drawEllipse(20, 20, 360, 360);
    painter.end();
    return Encoded(seal, "PNG");
}

// The temporary directory holds both the roster and the design file, so both exist only as long as
// this object does; Path is the design file inside it.
struct DesignOnDisk {
    QTemporaryDir Dir;
    QString Path;
    DesignOnDisk() {
        const QString roster = Dir.filePath(QStringLiteral("名单.xlsx"));
        std::string rows;
        // Builds one inline-string cell, so the roster needs no shared-strings part.
        auto cell = [](const std::string& ref, const QString& text) {
            return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text.toStdString() + "</t></is></c>";
        };
        rows += "<row r=\"1\">" + cell("A1", QStringLiteral("姓名")) + cell("B1", QStringLiteral("奖项")) +
                cell("C1", QStringLiteral("班级")) + "</row>";
        // Rows 2 to 31 hold the 30 students; for i = 1, row 2 holds 学生1, 三好学生 and class 1 % 6 + 1,
        // that is 2班.
        for (int i = 1; i <= 30; ++i) {
            const std::string r = std::to_string(i + 1);
            rows += "<row r=\"" + r + "\">" + cell("A" + r, QStringLiteral("学生%1").arg(i)) +
                    cell("B" + r, QStringLiteral("三好学生")) + cell("C" + r, QStringLiteral("%1班").arg(i % 6 + 1)) +
                    "</row>";
        }
        WorkbookWriters::XlsxBook book;
        book.sheets.push_back({"Sheet1", WorkbookWriters::WorksheetXml(rows), "", "worksheets/sheet1.xml"});
        // The benchmark stops outright here, since without the roster there is nothing meaningful
        // to measure.
        if (!WorkbookWriters::WriteXlsx(roster.toStdString(), book)) qFatal("roster not written");
        Design design;
        // The design starts from the texts a fresh certificate model gives, so only the pictures
        // and the roster differ from the default.
        const CertificateModel defaults;
        for (int field = 0; field < CertificateModel::TextFieldCount; ++field)
            design.Texts[field] = defaults.Text(static_cast<CertificateModel::Field>(field));
        design.Background = StockPicture();
        design.Seal = SealPicture();
        design.RosterPath = roster;
        design.HeaderRowText = QStringLiteral("1");
        // Fields are bound by heading text, not by column, which the open has to resolve against
        // header row 1.
        design.BoundHeadings[SalutationNameField] = QStringLiteral("姓名");
        design.BoundHeadings[Body1Field] = QStringLiteral("奖项");
        Path = Dir.filePath(QStringLiteral("期末.tessaly"));
        QString failure;
        if (!WriteDesign(Path, design, failure)) qFatal("%s", qPrintable(failure));
    }
};

void BM_OpenDesignToDrawnPreview(benchmark::State& state) {
    // Static, so the pictures, roster and design file are made once for all iterations and
    // repetitions, and their cost stays out of every figure.
    static DesignOnDisk design;
    for (auto _ : state) {
        // A fresh program each iteration means every open starts from an empty window; only
        // OpenDesign is inside the timer.
        BenchSupport::QuietServices quiet;
        Program program(quiet.Make());
        QElapsedTimer timer;
        timer.start();
        const bool opened = program.Session_().OpenDesign(design.Path);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        // The first record is row 2, so a bound roster shows 学生1 as the salutation name.
        if (!opened || program.Window().Document().Settings.SalutationName != QStringLiteral("学生1"))
            state.SkipWithError("the design did not open with its roster");
    }
}
}  // namespace

BENCHMARK(BM_OpenDesignToDrawnPreview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

int main(int argc, char** argv) {
    return BenchSupport::RunInApplication(argc, argv);
}
