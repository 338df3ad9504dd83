/*
 * Turns the program's arguments into a CommandLine and carries out a windowless run of one design
 * to a combined PDF, a folder of per-record PDFs or a print queue. ParseCommandLine checks only
 * the options' shape and combinations. RunCommandLine then reads the design and its roster, picks
 * the records, builds a BatchOrder for the destination and drives the session's BatchRun page by
 * page. Every refusal is one line on the progress stream plus an exit status: ExitBadUsage for
 * usage problems, ExitFailed for reading, opening or writing. Output paths are checked against the
 * design and roster files before anything is written or any folder is made.
 */
#include "app/CommandLine.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "certificate/PrintGeometry.h"
#include "designs/DesignFile.h"
#include "designs/DesignRoster.h"
#include "printing/BatchRun.h"
#include "printing/CertificateJob.h"
#include "printing/OutputNames.h"
#include "printing/PrinterCalibrationStore.h"
#include "printing/QtPrinterServices.h"
#include "records/Rebinding.h"
#include "records/RecordDocuments.h"
#include "records/RecordList.h"
#include "session/Session.h"
#include "templates/TemplateStore.h"

namespace {
// How often a run says how far it is.
constexpr int ProgressEvery = 100;

// The options that take a value, and where it goes.
struct ValueOption {
    // The option as typed, dashes included; it is compared with the argument after any '=value'
    // has been cut off.
    const char* name;
    // The CommandLine member that takes the value. The three output options share Output, so which
    // of them was given is kept in Run instead.
    QString CommandLine::*value;
};
const ValueOption ValueOptions[] = {
    {"--pdf", &CommandLine::Output},
    {"--pdf-dir", &CommandLine::Output},
    {"--printer", &CommandLine::Output},
    {"--records", &CommandLine::Records},
    {"--name-column", &CommandLine::NameColumn},
    {"--roster", &CommandLine::Roster},
    {"--header-row", &CommandLine::HeaderRow},
};

// Only called for an argument that IsOutputOption accepts, so anything that is neither --pdf nor
// --pdf-dir is --printer.
CommandLine::Mode ModeOf(const QString& option) {
    if (option == QStringLiteral("--pdf")) return CommandLine::Mode::Pdf;
    if (option == QStringLiteral("--pdf-dir")) return CommandLine::Mode::PdfDir;
    return CommandLine::Mode::Printer;
}

// Whether two names are one file (the same device and inode): a name compared as text misses a
// link, a second hard link or another spelling of the same path.
bool SameFile(const QString& a, const QString& b) {
    // stat follows symbolic links, so a link to the design counts as the design. A name that does
    // not exist yet fails stat and never matches, which lets a new output through.
    struct stat first {};
    struct stat second {};
    return !a.isEmpty() && !b.isEmpty() && ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The input an output would replace, as the user is told of it; empty when it replaces none.
QString InputReplacedBy(const QString& output, const QString& design, const QString& roster) {
    if (SameFile(output, design)) return QStringLiteral("方案“%1”").arg(QDir::toNativeSeparators(design));
    // An empty roster path, as for a design without a roster, never matches, because SameFile
    // refuses empty names.
    if (SameFile(output, roster)) return QStringLiteral("名单“%1”").arg(QDir::toNativeSeparators(roster));
    return {};
}

QString ReplacesInputMessage(const QString& output, const QString& input) {
    return QStringLiteral("输出文件“%1”就是%2，写出去会把它替换掉：请另选输出的位置或名称")
        .arg(QDir::toNativeSeparators(output), input);
}

bool IsOutputOption(const QString& option) {
    return option == QStringLiteral("--pdf") || option == QStringLiteral("--pdf-dir") ||
           option == QStringLiteral("--printer");
}
}  // namespace

// TESSALY_VERSION has to expand to a string literal at build time, since QStringLiteral takes it
// as one.
QString VersionText() {
    return QStringLiteral("Tessaly %1").arg(QStringLiteral(TESSALY_VERSION));
}

QString CommandLineHelp() {
    return QStringLiteral(
        "用法：\n"
        "  tessaly [方案.tessaly]                      打开程序窗口（并打开方案）\n"
        "  tessaly --pdf 输出.pdf [选项] 方案.tessaly     把方案的各条记录写成一个 PDF 文件\n"
        "  tessaly --pdf-dir 文件夹 --name-column 列 [选项] 方案.tessaly\n"
        "                                             每条记录一个 PDF 文件，以该列的内容命名\n"
        "  tessaly --printer 打印机 [选项] 方案.tessaly  作为一个作业打印到该打印机（CUPS 队列）\n"
        "\n"
        "选项：\n"
        "  --records \"1-5,8\"      只输出这些记录（默认全部）\n"
        "  --roster 名单文件        换用另一份名单，各字段按列名绑定，与导入EXCEL相同\n"
        "  --header-row 行号        与 --roster 一起：名单的列名所在行（默认为方案中的行号）\n"
        "  --background             在 PDF 中把证书样图放在文字下面\n"
        "  --name-column 列         与 --pdf-dir 一起：列号（1 起）或列名\n"
        "  --no-shrink              文字超出时不自动缩小（默认和批量打印窗口一样，缩小到放得下）\n"
        "  --keep-empty             绑定的单元格全为空的行也输出（默认和批量打印窗口一样，跳过这些行）\n"
        "  --help                   显示本说明\n"
        "  --version                显示版本\n"
        "\n"
        "输出的文件先完整写在旁边，写完才替换同名的文件；链接不会被写穿。\n"
        "进度写到标准错误：每 100 张一行，最后一行是张数。\n"
        "退出状态：0 全部写出；1 失败（附原因）；2 用法错误。\n");
}

bool ParseCommandLine(const QStringList& arguments, CommandLine& command, QString& error) {
    // Starts from the defaults (Window mode, ShrinkToFit on), so nothing from an earlier parse
    // carries over.
    command = CommandLine{};
    QStringList designs;
    QStringList given;  // options met, to refuse one given twice
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString argument = arguments[i];
        // Anything not starting with two dashes is a design file, and so is everything after the
        // first '--'. A single-dash argument such as -x is taken as a file name.
        if (optionsEnded || !argument.startsWith(QStringLiteral("--")) || argument == QStringLiteral("--")) {
            // Only the first '--' ends the options; a later one is kept as a design name.
            if (argument == QStringLiteral("--") && !optionsEnded) {
                optionsEnded = true;
                continue;
            }
            designs << argument;
            continue;
        }
        QString value;
        bool valueAttached = false;
        // '--pdf=out.pdf' splits into option and value. equals > 0 needs at least one character
        // before '='. Only the first '=' splits, so the value may contain more.
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (equals > 0) {
            value = argument.mid(equals + 1);
            argument.truncate(equals);
            valueAttached = true;
        }
        // Compared by name without the value, so '--records=1' and '--records 2' count as one
        // option given twice. A second output option is refused even when it differs from the
        // first, because Run has already left Window.
        if (given.contains(argument) || (IsOutputOption(argument) && command.Run != CommandLine::Mode::Window)) {
            error = IsOutputOption(argument) ? QStringLiteral("--pdf、--pdf-dir 和 --printer 只能选一个")
                                             : QStringLiteral("选项 %1 给了两次").arg(argument);
            return false;
        }
        given << argument;
        // Flags are only recorded in given and read after the loop; they never take the next
        // argument as a value.
        if (argument == QStringLiteral("--help") || argument == QStringLiteral("--version") ||
            argument == QStringLiteral("--background") || argument == QStringLiteral("--no-shrink") ||
            argument == QStringLiteral("--keep-empty")) {
            if (valueAttached) {
                error = QStringLiteral("选项 %1 不带值").arg(argument);
                return false;
            }
            continue;
        }
        const ValueOption* option = nullptr;
        for (const ValueOption& candidate : ValueOptions)
            if (argument == QString::fromLatin1(candidate.name)) option = &candidate;
        if (!option) {
            error = QStringLiteral("不认识的选项 %1").arg(argument);
            return false;
        }
        // Without '=', the value is the next argument, whatever it looks like: '--pdf --help'
        // names a file called --help.
        if (!valueAttached) {
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("选项 %1 缺少值").arg(argument);
                return false;
            }
            value = arguments[++i];
        }
        // Empty or all-space values are refused here, so an empty member later always means the
        // option was not given.
        if (value.trimmed().isEmpty()) {
            error = QStringLiteral("选项 %1 的值是空的").arg(argument);
            return false;
        }
        command.*(option->value) = value;
        if (IsOutputOption(argument)) command.Run = ModeOf(argument);
    }
    // Once the loop has passed, --help and --version win over the rest: '--pdf out.pdf --help'
    // prints the help. Any error found inside the loop still fails first.
    if (given.contains(QStringLiteral("--help"))) {
        command.Run = CommandLine::Mode::Help;
        return true;
    }
    if (given.contains(QStringLiteral("--version"))) {
        command.Run = CommandLine::Mode::Version;
        return true;
    }
    command.Background = given.contains(QStringLiteral("--background"));
    command.ShrinkToFit = !given.contains(QStringLiteral("--no-shrink"));
    command.KeepEmpty = given.contains(QStringLiteral("--keep-empty"));
    if (designs.size() > 1) {
        error = QStringLiteral("只能给一个方案文件");
        return false;
    }
    // value(0) gives an empty string when no design was named.
    command.Design = designs.value(0);
    const bool running = command.Run != CommandLine::Mode::Window;
    // In Window mode every option is a usage error. The loop returns at the first one, and --help
    // and --version have already returned above.
    if (!running) {
        for (const QString& option : given) {
            error = QStringLiteral("选项 %1 要与 --pdf、--pdf-dir 或 --printer 一起用").arg(option);
            return false;
        }
        return true;
    }
    if (command.Design.isEmpty()) {
        error = QStringLiteral("缺少方案文件");
        return false;
    }
    // True exactly when PdfDir and a name column are not both present or both absent.
    if ((command.Run == CommandLine::Mode::PdfDir) != !command.NameColumn.isEmpty()) {
        error = command.NameColumn.isEmpty() ? QStringLiteral("--pdf-dir 需要 --name-column")
                                             : QStringLiteral("--name-column 只能与 --pdf-dir 一起用");
        return false;
    }
    if (!command.HeaderRow.isEmpty() && command.Roster.isEmpty()) {
        error = QStringLiteral("--header-row 只能与 --roster 一起用");
        return false;
    }
    if (command.Background && command.Run == CommandLine::Mode::Printer) {
        error = QStringLiteral("--background 只用于 PDF：打印机上的纸已印有证书图案");
        return false;
    }
    return true;
}

int RunCommandLine(const CommandLine& command, const QString& runDirectory, QTextStream& progress) {
    // Every refusal goes through here: one line prefixed 'tessaly: ' on the progress stream, and
    // the status to return, ExitFailed unless another is given.
    auto fail = [&progress](const QString& reason, int status = ExitFailed) {
        progress << QStringLiteral("tessaly: ") << reason << Qt::endl;
        return status;
    };
    Design design;
    QString failure;
    if (!ReadDesign(command.Design, design, failure)) return fail(failure);

    // The design's roster, or the one given, bound by the design's headings as an import binds.
    const QString rosterPath =
        command.Roster.isEmpty() ? design.RosterPath : QFileInfo(command.Roster).absoluteFilePath();
    // No output may take the place of the run's own input, whatever it is called.
    if (command.Run == CommandLine::Mode::Pdf) {
        // The same '.pdf' completion as the Pdf case below, so the path checked is the one that
        // will be written: 'out' becomes 'out.pdf', while 'OUT.PDF' stays as it is.
        QString output = command.Output;
        if (!output.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) output += QStringLiteral(".pdf");
        if (const QString input = InputReplacedBy(output, command.Design, rosterPath); !input.isEmpty())
            return fail(ReplacesInputMessage(output, input), ExitBadUsage);
    }
    // The design's heading row is kept unless a new roster comes with its own --header-row.
    // ParseCommandLine has already refused --header-row without --roster.
    const QString headerRow = command.Roster.isEmpty()      ? design.HeaderRowText
                              : command.HeaderRow.isEmpty() ? design.HeaderRowText
                                                            : NormaliseHeaderRowText(command.HeaderRow);
    RecordsState records;
    QStringList notFound;
    QString reason;
    // Missing and Unreadable stop the run. NoRoster and Opened go on, and a design without a
    // roster is then recognised by its empty rosterPath.
    switch (OpenRoster(rosterPath, headerRow, design.BoundHeadings, records, notFound, reason)) {
        case RosterOpening::Missing:
            return fail(QStringLiteral("找不到名单“%1”").arg(QDir::toNativeSeparators(rosterPath)));
        case RosterOpening::Unreadable:
            return fail(QStringLiteral("无法读取名单“%1”：%2").arg(QDir::toNativeSeparators(rosterPath), reason));
        case RosterOpening::NoRoster:
        case RosterOpening::Opened:
            break;
    }
    // Unlike an import, which tells the clerk and lets them look, a script that goes on would
    // print a whole run with empty fields: a heading the roster lacks stops it.
    if (!notFound.isEmpty())
        return fail(QStringLiteral("名单中没有以下列：%1").arg(notFound.join(QStringLiteral("、"))));

    const CertificateDocument document = DocumentOfDesign(design);
    if (!PrintableCertificateSize(document.PaperWidthMm, document.PaperHeightMm))
        return fail(InvalidCertificateSizeMessage());

    // Without a roster the design is one certificate.
    const bool hasRoster = !rosterPath.isEmpty();
    std::vector<int> chosen;
    if (!hasRoster) {
        if (!command.Records.isEmpty()) return fail(QStringLiteral("方案没有名单，不能用 --records"), ExitBadUsage);
        if (command.Run == CommandLine::Mode::PdfDir)
            return fail(QStringLiteral("方案没有名单，不能按列命名文件"), ExitBadUsage);
        // The design's single certificate goes into the order as record 1.
        chosen = {1};
    } else {
        const int count = RecordCount(records.Data);
        // An empty roster stops the run instead of writing an empty output.
        if (count == 0) return fail(QStringLiteral("名单中没有记录"));
        if (command.Records.isEmpty()) {
            for (int record = 1; record <= count; ++record) chosen.push_back(record);
        } else {
            // A parse error is reported as a usage error, with the parser's own text.
            const RecordList list = ParseRecordList(command.Records, count);
            if (!list.Ok()) return fail(QStringLiteral("--records：%1").arg(list.Error), ExitBadUsage);
            chosen = list.Records;
        }
        // As the batch window does: a row whose bound cells are all empty (blank lines, a footer
        // note in a column no field takes) is no pupil's certificate.
        if (!command.KeepEmpty) {
            std::vector<int> kept;
            std::vector<int> skipped;
            // Splits the chosen records and keeps their order: chosen 1 to 5 with rows 2 and 5
            // blank gives kept {1,3,4} and skipped {2,5}.
            for (int record : chosen) (BoundCellsAllEmpty(records, record) ? skipped : kept).push_back(record);
            if (kept.empty())
                return fail(QStringLiteral(
                                "选中的 %1 行中，绑定的单元格全是空的，没有要输出的证书（要输出它们请加 --keep-empty）")
                                .arg(skipped.size()));
            // Skipped rows are reported, but the run goes on with the rest.
            if (!skipped.empty())
                progress << QStringLiteral("跳过 %1 条绑定的单元格全为空的行：第 %2 条（要输出它们请加 --keep-empty）")
                                .arg(skipped.size())
                                .arg(RecordListText(skipped))
                         << Qt::endl;
            chosen = std::move(kept);
        }
    }

    BatchOrder order;
    order.Records = chosen;
    order.JobName = DesignName(command.Design) + QLatin1Char(' ') + RecordListText(chosen);
    order.PaperPictureInPdf = command.Background;
    // Set only for a printer run. It is declared before the session, which is given its raw
    // pointer, so it outlives the run.
    std::unique_ptr<QtPrinterServices> printer;
    switch (command.Run) {
        case CommandLine::Mode::Pdf: {
            order.Destination = BatchDestination::CombinedPdf;
            QString path = command.Output;
            if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
            const QFileInfo file(path);
            // Only the folder has to exist; unlike --pdf-dir, a --pdf run makes no folders.
            if (!file.absoluteDir().exists())
                return fail(QStringLiteral("文件夹“%1”不存在").arg(QDir::toNativeSeparators(file.absolutePath())));
            order.PdfFile = file.absoluteFilePath();
            // Naming the file on the command line is the agreement a window would ask for; it is
            // replaced only once the new one is whole, and a link in its place is refused.
            order.ReplaceExisting = true;
            break;
        }
        case CommandLine::Mode::PdfDir: {
            order.Destination = BatchDestination::PdfPerRecord;
            bool numbered = false;
            // A number is read as a 1-based column and anything else as a heading. '3' is the
            // third column and '姓名' is looked up among the headings. '0' is numeric and is then
            // refused by the range check, as is any heading lookup that lands outside
            // 1..ColumnCount.
            int column = command.NameColumn.toInt(&numbered);
            if (!numbered) column = ColumnOfHeading(records.Data.ColumnNames, command.NameColumn);
            if (column < 1 || column > records.Data.ColumnCount)
                return fail(QStringLiteral("名单中没有第“%1”列").arg(command.NameColumn), ExitBadUsage);
            QStringList stems;
            // One stem per chosen record, in the same order as chosen.
            for (int record : chosen) stems << FileNameStem(RecordCellText(records, record, column));
            const QDir dir(command.Output);
            // Every resulting path is checked against the design and roster before the folder is
            // created, so a refused name leaves nothing on disk.
            for (const QString& name : UniqueFileNames(stems, chosen, QStringLiteral(".pdf"))) {
                order.PdfFiles << dir.absoluteFilePath(name);
                if (const QString input = InputReplacedBy(order.PdfFiles.back(), command.Design, rosterPath);
                    !input.isEmpty())
                    return fail(ReplacesInputMessage(order.PdfFiles.back(), input), ExitBadUsage);
            }
            // The folder is made only once the run is known to be able to fill it: a usage
            // error leaves nothing behind.
            if (!QDir().mkpath(command.Output))
                return fail(QStringLiteral("无法建立文件夹“%1”").arg(QDir::toNativeSeparators(command.Output)));
            // A run again into the same folder makes the same files anew, as --pdf does.
            order.ReplaceExisting = true;
            break;
        }
        case CommandLine::Mode::Printer: {
            order.Destination = BatchDestination::Printer;
            printer = std::make_unique<QtPrinterServices>();
            // The queue name must match one of the printer names exactly.
            if (!printer->PrinterNames().contains(command.Output))
                return fail(QStringLiteral("没有名为“%1”的打印机").arg(command.Output));
            // No print dialog: the queue is already chosen, and a run opens no window.
            printer->SetDialogSkipped(true);
            printer->SetPrinterName(command.Output);
            break;
        }
        // Reached only by Window, Help or Version, which main() never passes in; such a call is a
        // usage error.
        default:
            return fail(QStringLiteral("没有要输出的内容"), ExitBadUsage);
    }

    // The run is the session's, as the batch window's is: the same certificates of the records,
    // the same printers' corrections (a correction that cannot be read stops the run).
    Session session({nullptr, printer.get(), nullptr, runDirectory, TemplateDatabaseForUser(runDirectory)});
    session.TakeWork(design, std::move(records));
    const std::unique_ptr<BatchRun> started =
        session.MakeBatchRun(order, session.BatchPagesOfWork(command.ShrinkToFit));
    BatchRun& run = *started;
    switch (run.Open(nullptr)) {
        case BatchRun::Opening::Opened:
            break;
        case BatchRun::Opening::Cancelled:
            return fail(QStringLiteral("无法开始打印作业"));
        case BatchRun::Opening::Refused:
        case BatchRun::Opening::Failed:
            return fail(run.Failure());
    }
    // No progress line is written on the last page. 250 pages give lines at 100 and 200, then the
    // closing total. 200 pages give a line at 100 and the total.
    while (!run.Done()) {
        if (!run.PrintNext()) return fail(run.Failure());
        if (run.Next() % ProgressEvery == 0 && !run.Done())
            progress << QStringLiteral("已完成 %1 / %2 张").arg(run.Next()).arg(run.Count()) << Qt::endl;
    }
    // Close can still fail after every page has been printed, and then the run fails.
    if (!run.Close()) return fail(run.Failure());
    progress << QStringLiteral("完成：共 %1 张证书").arg(run.Count()) << Qt::endl;
    return ExitWritten;
}
