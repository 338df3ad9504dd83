// Makes the manual's screenshots from the real windows: it starts the program in-process on a
// copy of a run directory (so the template it saves for the pictures never reaches the real
// data/mb.mdb), drives it as a user would and grabs each window into a PNG.
//
// Usage: make_help_screenshots <run directory> <output folder>
// Windows the program cannot open yet are reported and skipped; the exit code is then 1.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <functional>

#include "app/Application.h"
#include "app/Program.h"
#include "session/Clock.h"
#include "tools/workbook-writers/XlsxWriter.h"
#include "ui/FileDialogs.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/PopupComboBox.h"
#include "ui/Services.h"

namespace {

// Messages are answered with OK without showing anything.
class QuietMessages final : public MessageBoxes {
public:
    void Information(QWidget*, const QString& text) override { Said << text; }
    bool Question(QWidget*, const QString& text) override {
        Said << text;
        return true;
    }
    SaveAnswer AskToSave(QWidget*, const QString& text) override {
        Said << text;
        return SaveAnswer::Discard;
    }
    QStringList Said;
};

class QueuedDialogs final : public FileDialogs {
public:
    std::deque<QString> Next;
    QString ChooseFile(QWidget*, const QString&, const QString&) override {
        if (Next.empty()) return {};
        QString name = Next.front();
        Next.pop_front();
        return name;
    }
};

// A fixed day, so that the date in the pictures does not change with every run.
class ScreenshotDay final : public Clock {
public:
    QDate Today() const override { return QDate(2024, 6, 1); }
};

QString OutputFolder;
int Missing = 0;

void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

void Save(QWidget* widget, const QString& name) {
    Settle();
    const QString path = QDir(OutputFolder).filePath(name);
    if (widget == nullptr || !widget->grab().save(path, "PNG")) {
        std::fprintf(stderr, "not made: %s\n", qPrintable(name));
        ++Missing;
        return;
    }
    std::printf("made: %s\n", qPrintable(path));
}

void Skip(const QString& name, const char* why) {
    std::fprintf(stderr, "not made: %s (%s)\n", qPrintable(name), why);
    ++Missing;
}

template <class T>
T* Find(QWidget* parent, const char16_t* name) {
    return parent == nullptr ? nullptr : parent->findChild<T*>(QString::fromUtf16(name));
}

void Click(QWidget* parent, const char16_t* name) {
    if (auto* button = Find<QAbstractButton>(parent, name)) QTest::mouseClick(button, Qt::LeftButton);
}

// Runs open(), which is expected to show a modal window, and hands that window to onModal, which
// must close it. Returns false when no new modal window came up.
bool WithModal(const std::function<void()>& open, const std::function<void(QWidget*)>& onModal) {
    QWidget* before = QApplication::activeModalWidget();
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != before) {
            poll.stop();
            seen = true;
            Settle();
            onModal(modal);
        } else if (waited.elapsed() > 5000) {
            poll.stop();
        }
    });
    poll.start();
    open();
    poll.stop();
    return seen;
}

bool CopyFolder(const QString& from, const QString& to) {
    for (QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(source, target)) return false;
    }
    return true;
}

// A class list for 批量打印…: names and events of a sports day.
bool WriteClassList(const QString& path) {
    using namespace WorkbookWriters;
    const char* rows[][2] = {{"姓名", "项目"},       {"王一", "男子跳绳"}, {"李二", "女子跳远"}, {"赵三", "男子一百米"},
                             {"钱四", "女子八百米"}, {"孙五", "男子铅球"}, {"周六", "女子跳高"}};
    std::string sheetData;
    for (int r = 0; r < 7; ++r) {
        const std::string row = std::to_string(r + 1);
        sheetData += "<row r=\"" + row + "\"><c r=\"A" + row + "\" t=\"inlineStr\"><is><t>" + rows[r][0] +
                     "</t></is></c><c r=\"B" + row + "\" t=\"inlineStr\"><is><t>" + rows[r][1] + "</t></is></c></row>";
    }
    XlsxBook book;
    book.sheets.push_back({"名单", WorksheetXml(sheetData), "", ""});
    return WriteXlsx(QFile::encodeName(path).toStdString(), book);
}

void ChooseColumn(MainWindow& window, BindableField field, int column) {
    PopupComboBox* box = window.Controls().DataFields[field].SourceBox;
    box->showPopup();
    box->hidePopup();
    box->setCurrentIndex(column - 1);
    emit box->activated(column - 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_help_screenshots <run directory> <output folder>\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PrepareApplication(app);

    const QString runDirectory = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    OutputFolder = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(OutputFolder);
    QTemporaryDir copy;
    if (!copy.isValid() || !CopyFolder(runDirectory, copy.path())) {
        std::fprintf(stderr, "cannot copy the run directory %s\n", argv[1]);
        return 2;
    }

    QuietMessages messages;
    QueuedDialogs dialogs;
    ScreenshotDay day;
    Services services;
    services.Messages = &messages;
    services.Dialogs = &dialogs;
    services.Today = &day;
    services.RunDirectory = copy.path();
    // The copy's own template file, so that the template saved for the pictures stays in the copy.
    services.TemplateDatabase = copy.path() + QStringLiteral("/data/mb.mdb");
    Program program(services);
    MainWindow& window = program.Window();
    window.show();
    Settle();

    // The main window as a user sees it after importing the sample seal.
    dialogs.Next.push_back(copy.path() + QStringLiteral("/电子印章/示例印章.png"));
    Click(&window, u"按钮_导入印章");
    Save(&window, QStringLiteral("main-window.png"));
    Save(Find<QWidget>(&window, u"分组框1"), QStringLiteral("settings-panel.png"));
    Save(Find<QWidget>(&window, u"分组框2"), QStringLiteral("text-panel.png"));

    // 导入EXCEL: the import window, closed again without importing.
    Click(&window, u"单选框_外部");
    if (!WithModal([&] { Click(&window, u"按钮_导入EXCLE"); },
                   [](QWidget* importWindow) {
                       Save(importWindow, QStringLiteral("excel-import.png"));
                       importWindow->close();
                   }))
        Skip(QStringLiteral("excel-import.png"), "the import window did not open");
    Click(&window, u"单选框_本地");

    // 保存内容模板: a name typed in, then saved, so that the chooser has a template to show.
    if (!WithModal([&] { Click(&window, u"按钮_保存内容模板"); },
                   [](QWidget* nameWindow) {
                       if (auto* name = Find<QLineEdit>(nameWindow, u"编辑框_模板名称"))
                           name->setText(QStringLiteral("校运会"));
                       Save(nameWindow, QStringLiteral("template-name.png"));
                       Click(nameWindow, u"按钮_确定");
                       Settle();
                       if (nameWindow->isVisible()) nameWindow->close();
                   }))
        Skip(QStringLiteral("template-name.png"), "the template name window did not open");

    // 选择内容模板 and, from it, 修改选中模板.
    if (!WithModal([&] { Click(&window, u"按钮_选择内容模板"); },
                   [](QWidget* chooser) {
                       Save(chooser, QStringLiteral("template-chooser.png"));
                       if (!WithModal([&] { Click(chooser, u"按钮_修改"); },
                                      [](QWidget* editWindow) {
                                          Save(editWindow, QStringLiteral("template-edit.png"));
                                          editWindow->close();
                                      }))
                           Skip(QStringLiteral("template-edit.png"), "the template edit window did not open");
                       chooser->close();
                   }))
        Skip(QStringLiteral("template-chooser.png"), "the template chooser did not open");

    // 程序帮助 → 版本及作者信息.
    auto* about = window.findChild<QAction*>(QStringLiteral("菜单项_版本及作者信息"));
    if (about == nullptr || !WithModal([&] { about->trigger(); },
                                       [](QWidget* aboutWindow) {
                                           Save(aboutWindow, QStringLiteral("about-window.png"));
                                           aboutWindow->close();
                                       }))
        Skip(QStringLiteral("about-window.png"), "the about window did not open");

    // 程序功能 → 批量打印… over a class list, names and events bound, and its preview.
    // The class list lies in a folder such as a teacher keeps; the window's file boxes show the
    // end of its path, which must not be this tool's temporary folder.
    const QString listFolder = copy.path() + QStringLiteral("/home/张老师/文档/2026年春季运动会");
    QDir().mkpath(listFolder);
    const QString classList = listFolder + QStringLiteral("/运动会获奖名单.xlsx");
    bool imported = WriteClassList(classList);
    if (imported) {
        dialogs.Next.push_back(classList);
        Click(&window, u"单选框_外部");
        imported = WithModal([&] { Click(&window, u"按钮_导入EXCLE"); },
                             [](QWidget* importWindow) {
                                 Click(importWindow, u"按钮_选择");
                                 if (auto* row = Find<QLineEdit>(importWindow, u"编辑框_行号"))
                                     row->setText(QStringLiteral("1"));
                                 Click(importWindow, u"按钮_确定");
                                 Settle();
                                 if (importWindow->isVisible()) importWindow->close();
                             });
    }
    auto* batch = window.findChild<QAction*>(QStringLiteral("菜单项_批量打印"));
    if (imported) {
        ChooseColumn(window, SalutationNameField, 1);
        ChooseColumn(window, Body3Field, 2);
    }
    if (!imported || batch == nullptr ||
        !WithModal([&] { batch->trigger(); },
                   [](QWidget* batchWindow) {
                       Save(batchWindow, QStringLiteral("batch-window.png"));
                       if (!WithModal([&] { Click(batchWindow, u"按钮_预览"); },
                                      [](QWidget* preview) {
                                          Save(preview, QStringLiteral("batch-preview.png"));
                                          preview->close();
                                      }))
                           Skip(QStringLiteral("batch-preview.png"), "the preview did not open");
                       batchWindow->close();
                   }))
        Skip(QStringLiteral("batch-window.png"), "the batch printing window did not open");

    for (const QString& text : messages.Said) std::printf("message: %s\n", qPrintable(text));
    return Missing == 0 ? 0 : 1;
}
