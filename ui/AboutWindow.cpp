#include "ui/AboutWindow.h"

#include <QLabel>
#include <QPixmap>
#include <QStringList>
#include <QTextEdit>

// The resource file lives in the static core library; nothing else pulls its initialiser in.
static void LoadAboutResources() {
    Q_INIT_RESOURCE(about);
}

namespace {

// The window's outer size is 270 x 207; the controls are placed in a client area of this size,
// which leaves room for a frame and caption of customary size.
constexpr int ClientWidth = 262;
constexpr int ClientHeight = 180;

QTextEdit* MakeTextBox(QWidget* parent, const QString& name, const QRect& geometry, const QString& text) {
    auto* box = new QTextEdit(parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    box->setReadOnly(true);
    box->setAcceptRichText(false);
    box->setLineWrapMode(QTextEdit::WidgetWidth);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setPlainText(text);
    return box;
}

}  // namespace

AboutWindow::AboutWindow(QWidget* owner) : QDialog(owner) {
    LoadAboutResources();
    setWindowTitle(QStringLiteral("版本及作者信息"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setModal(true);
    setFixedSize(ClientWidth, ClientHeight);
    move(50, 50);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("图片框1"));
    picture->setGeometry(0, 3, 88, 104);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(QPixmap(QStringLiteral(":/about/about-emblem.png")));

    const QStringList lines = {
        QString(),
        QStringLiteral("程序名称：Tessaly"),
        QStringLiteral("版本号：V1.0.0.0"),
        QStringLiteral("制作：Tessaly 项目组"),
        QStringLiteral("问题反馈：项目问题跟踪系统"),
    };
    MakeTextBox(this, QStringLiteral("编辑框1"), QRect(90, 0, 168, 104), lines.join(QLatin1Char('\n')));
    MakeTextBox(this, QStringLiteral("编辑框2"), QRect(8, 112, 248, 64),
                QStringLiteral("Tessaly 在空白证书的样图上编排证书，按纸型打印，可从EXCEL表格批量打印，"
                               "常用措辞可存为内容模板。"));
}

void ShowAboutWindow(QWidget* owner) {
    AboutWindow window(owner);
    window.exec();
}
