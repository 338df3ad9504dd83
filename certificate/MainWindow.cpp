/*
 * Builds the certificate program's one window from fixed-position controls with Chinese object
 * names, and wires them so that text, typeface and spin changes redraw the certificate. Settings
 * are never copied into fields: ReadSettings reads them back from the controls by object name
 * whenever it is called, so a control's name is its only link to the layout. The constructor
 * builds all three panels before connecting handlers, because the connections look controls up by
 * name, and connects before StartUp, whose date change then already goes through its handler. Only
 * the seal diameter is kept in ProgramState, refreshed at startup and on each diameter step.
 */
#include "certificate/MainWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "certificate/DefaultBackground.h"
#include "certificate/PopupComboBox.h"
#include "certificate/Render.h"
#include "certificate/SpinButton.h"
#include "certificate/VerticalLabel.h"
#include "spreadsheet/DataControls.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/GbkText.h"
#include "platform/Numbers.h"
#include "platform/Pictures.h"
#include "platform/Skin.h"
#include "platform/TextBox.h"

namespace {
// The client area below the menu bar holds the three panels exactly.
constexpr int ClientWidth = 792;
// Worked from the panels: the settings panel's 184 plus the preview's 608 give 792, and the text
// panel's top at 431 plus its height of 144 gives 575.
constexpr int ClientHeight = 575;

QLabel* AddLabel(QWidget* parent, const QString& text, int x, int y, int width, int height) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y, width, height);
    return label;
}

// Text margins are zeroed so a box's text starts at its edge; readOnly marks the setting boxes,
// whose values change only through their spin buttons.
QLineEdit* AddBox(QWidget* parent, const QString& name, const QString& text, int x, int y, int width, int height,
                  bool readOnly = false) {
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(name);
    box->setGeometry(x, y, width, height);
    box->setReadOnly(readOnly);
    box->setTextMargins(0, 0, 0, 0);
    return box;
}

QPushButton* AddButton(QWidget* parent, const QString& name, const QString& caption, int x, int y, int width,
                       int height) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(x, y, width, height);
    return button;
}

QGroupBox* AddGroup(QWidget* parent, const QString& name, int x, int y, int width, int height) {
    auto* group = new QGroupBox(parent);
    group->setObjectName(name);
    group->setGeometry(x, y, width, height);
    return group;
}

PopupComboBox* AddSourceBox(QWidget* parent, const QString& name, int x, int y, int width) {
    auto* box = new PopupComboBox(parent);
    box->setObjectName(name);
    box->setGeometry(x, y, width, 22);
    return box;
}

// One row of the settings panel at height y: a caption, a value box with its default text and the
// spin button that steps it.
struct SettingRow {
    int y;
    const char16_t* caption;
    const char16_t* box;
    const char16_t* spin;  // nullptr: the typeface row has none
    const char16_t* defaultText;
};

// Spin buttons pair with boxes by row, not by name: the top margin box 编辑框_上边距 is stepped by
// 调节器_抬头竖位. Rows lie 25 pixels apart, except 21 from the typeface row to the next.
const SettingRow SettingRows[] = {
    {11, u"内容宽度", u"编辑框_内容宽度", u"调节器_内容宽度", u"500"},
    {36, u"字体", u"组合框_字体", nullptr, u"宋体"},
    {57, u"字号", u"编辑框_字号", u"调节器_字号", u"18"},
    {82, u"上边距", u"编辑框_上边距", u"调节器_抬头竖位", u"10"},
    {107, u"左边距", u"编辑框_左边距", u"调节器_抬头横位", u"0"},
    {132, u"落款竖位", u"编辑框_落款竖位", u"调节器_落款竖位", u"0"},
    {157, u"落款横位", u"编辑框_落款横位", u"调节器_落款横位", u"0"},
    {182, u"印章竖位", u"编辑框_印章竖位", u"调节器_印章竖位", u"0"},
    {207, u"印章横位", u"编辑框_印章横位", u"调节器_印章横位", u"0"},
    {232, u"印章直径", u"编辑框_印章直径", u"调节器_印章直径", u"120"},
};

// The five body pieces in reading order; ReadSettings fills BodyPieces[0] to [4] in this order,
// and each box is padded by PadBodyPiece.
const char16_t* const BodyBoxes[] = {u"编辑框_主体1", u"编辑框_主体2", u"编辑框_主体3", u"编辑框_主体4",
                                     u"编辑框_主体5"};

QString Name(const char16_t* text) {
    return QString::fromUtf16(text);
}
}  // namespace

MainWindow::MainWindow(ProgramState& state, const Services& services, QWidget* parent)
    : QMainWindow(parent), state_(state), services_(services) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("【Orvik】Tessaly V1.1"));
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("客户区"));
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);

    BuildMenus();
    BuildSettingsPanel(client);
    BuildPreviewPanel(client);
    BuildTextPanel(client);

    // Both open-file dialogs filter for the same picture types.
    sealDialog_.Filter = QStringLiteral("所有图片(*.jpg;*.bmp;*.png)|*.jpg;*.bmp;*.png");
    sampleDialog_.Filter = sealDialog_.Filter;

    // Connections find controls by name, so they follow the three Build calls; StartUp follows
    // them so that its date change already reaches the redraw handler.
    ConnectCertificateHandlers();
    move(50, 50);
    StartUp();
    // The size is fixed from the size hint only once everything is built, so the fixed client area
    // and the menu bar fit.
    setFixedSize(sizeHint());
}

// The flag shared with closeEvent makes AboutToBeDestroyed fire once, whether the window is closed
// first or destroyed directly.
MainWindow::~MainWindow() {
    if (!destroyingAnnounced_) {
        destroyingAnnounced_ = true;
        emit AboutToBeDestroyed();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!destroyingAnnounced_) {
        destroyingAnnounced_ = true;
        emit AboutToBeDestroyed();
    }
    event->accept();
}

// Only creates the menus and their named actions; nothing here connects them.
void MainWindow::BuildMenus() {
    QMenu* programMenu = menuBar()->addMenu(QStringLiteral("程序功能"));
    programMenu->setObjectName(QStringLiteral("菜单_程序功能"));
    programMenu->addAction(QStringLiteral("退出"))->setObjectName(QStringLiteral("菜单项_退出"));
    QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("程序帮助"));
    helpMenu->setObjectName(QStringLiteral("菜单_程序帮助"));
    helpMenu->addAction(QStringLiteral("版本及作者信息"))->setObjectName(QStringLiteral("菜单项_版本及作者信息"));
    helpMenu->addAction(QStringLiteral("使用说明"))->setObjectName(QStringLiteral("菜单项_使用说明"));
}

void MainWindow::BuildSettingsPanel(QWidget* client) {
    QGroupBox* panel = AddGroup(client, QStringLiteral("分组框1"), 0, 0, 184, 432);
    for (const SettingRow& row : SettingRows) {
        AddLabel(panel, Name(row.caption), 6, row.y + 2, 50, 20);
        // The typeface row has no spin button and gets a combo box holding just its default
        // typeface.
        if (!row.spin) {
            auto* typeface = new PopupComboBox(panel);
            typeface->setObjectName(Name(row.box));
            typeface->setGeometry(56, row.y, 114, 20);
            typeface->addItem(Name(row.defaultText));
            continue;
        }
        // The value box spans x 56 to 152; its spin button stands just after it at 153, 16 pixels
        // wide.
        AddBox(panel, Name(row.box), Name(row.defaultText), 56, row.y, 96, 24, true);
        auto* spin = new SpinButton(panel);
        spin->setObjectName(Name(row.spin));
        spin->setGeometry(153, row.y, 16, 24);
    }

    // A nested group inside the settings panel holds the two source radio buttons; 无数据源 starts
    // checked.
    QGroupBox* sources = AddGroup(panel, QStringLiteral("分组框4"), 8, 256, 168, 32);
    auto* local = new QRadioButton(QStringLiteral("无数据源"), sources);
    local->setObjectName(QStringLiteral("单选框_本地"));
    local->setGeometry(8, 10, 72, 16);
    local->setChecked(true);
    auto* external = new QRadioButton(QStringLiteral("外部数据"), sources);
    external->setObjectName(QStringLiteral("单选框_外部"));
    external->setGeometry(90, 10, 69, 16);

    AddButton(panel, QStringLiteral("按钮_导入EXCLE"), QStringLiteral("导入EXCEL"), 4, 289, 64, 20);
    AddButton(panel, QStringLiteral("按钮_上一条"), QStringLiteral("上一条"), 78, 289, 48, 20);
    AddButton(panel, QStringLiteral("按钮_下一条"), QStringLiteral("下一条"), 127, 289, 48, 20);
    AddButton(panel, QStringLiteral("按钮_保存内容模板"), QStringLiteral("保存内容模板"), 4, 311, 80, 24);
    AddButton(panel, QStringLiteral("按钮_选择内容模板"), QStringLiteral("选择内容模板"), 92, 311, 80, 24);
    AddButton(panel, QStringLiteral("按钮_导入印章"), QStringLiteral("导入印章"), 4, 336, 80, 24);
    AddButton(panel, QStringLiteral("按钮_导入证书样图"), QStringLiteral("导入证书样图"), 92, 336, 80, 24);
    AddButton(panel, QStringLiteral("按钮_打印证书"), QStringLiteral("打印当前证书"), 4, 361, 80, 24);
    AddButton(panel, QStringLiteral("按钮_自动批量打印"), QStringLiteral("自动批量打印"), 92, 362, 80, 24);

    // The certificate paper row. The "mm" label is given room for its glyphs.
    AddLabel(panel, QStringLiteral("证书纸型"), 8, 391, 52, 16);
    auto* paper = new PopupComboBox(panel);
    paper->setObjectName(QStringLiteral("组合框_证书纸型"));
    paper->setGeometry(62, 388, 112, 20);
    // The paper combo accepts typed text and uses a 10-pixel copy of its own font.
    paper->setEditable(true);
    QFont smaller = paper->font();
    smaller.setPixelSize(10);
    paper->setFont(smaller);
    AddLabel(panel, QStringLiteral("宽"), 8, 408, 16, 16);
    AddBox(panel, QStringLiteral("编辑框_证书宽"), QStringLiteral("245"), 26, 409, 51, 16);
    AddLabel(panel, QStringLiteral("高"), 83, 408, 16, 16);
    AddBox(panel, QStringLiteral("编辑框_证书高"), QStringLiteral("170"), 101, 409, 53, 16);
    AddLabel(panel, QStringLiteral("mm"), 158, 408, 22, 16);
}

void MainWindow::BuildPreviewPanel(QWidget* client) {
    QGroupBox* panel = AddGroup(client, QStringLiteral("分组框3"), 184, 0, 608, 432);
    // The preview canvas is created at 600 by 400, the same as its widget geometry.
    certificateCanvas_ = new CanvasWidget(600, 400, panel);
    certificateCanvas_->setObjectName(QStringLiteral("画板1"));
    certificateCanvas_->setGeometry(4, 16, 600, 400);
    // The print canvas lies inside the preview in the window's layout but is never shown.
    printCanvas_ = new CanvasWidget(264, 184, client);
    printCanvas_->setObjectName(QStringLiteral("画板2"));
    printCanvas_->setGeometry(184, 106, 264, 184);
    printCanvas_->hide();
}

void MainWindow::BuildTextPanel(QWidget* client) {
    QGroupBox* panel = AddGroup(client, QStringLiteral("分组框2"), 0, 431, 792, 144);
    AddLabel(panel, QStringLiteral("抬头称呼"), 8, 36, 56, 24);
    // The defaults form a sample salutation, signature and date; StartUp replaces the date with
    // today's.
    AddBox(panel, QStringLiteral("编辑框_抬头1"), QStringLiteral("张三"), 64, 35, 56, 25);
    AddBox(panel, QStringLiteral("编辑框_抬头2"), QStringLiteral("同学："), 121, 35, 95, 25);
    AddLabel(panel, QStringLiteral("落款署名"), 256, 38, 56, 22);
    AddBox(panel, QStringLiteral("编辑框_署名"), QStringLiteral("某县某镇初级中学"), 312, 35, 248, 25);
    AddLabel(panel, QStringLiteral("落款日期"), 582, 12, 56, 24);
    AddBox(panel, QStringLiteral("编辑框_日期"), QStringLiteral("2014年12月4日"), 641, 11, 144, 25);

    // "主体内容" is written top to bottom, one character a line.
    auto* bodyCaption = new VerticalLabel(QStringLiteral("主体内容"), panel);
    bodyCaption->setGeometry(7, 76, 17, 61);
    // Read in order, the five defaults make one sentence.
    const char16_t* bodyDefaults[] = {u"你在", u"2014届校运会中荣获", u"男子跳绳", u"第一名", u"，特发此证，以资鼓励。"};
    const int bodyX[] = {29, 176, 336, 496, 640};
    const int bodyWidth[] = {147, 160, 160, 144, 144};
    // The boxes abut: each x is the previous x plus its width, 29 + 147 = 176, 176 + 160 = 336,
    // and so on up to 640.
    for (int i = 0; i < 5; ++i)
        AddBox(panel, Name(BodyBoxes[i]), Name(bodyDefaults[i]), bodyX[i], 73, bodyWidth[i], 40);

    auto* rule = new QFrame(panel);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(0, 64, 790, 4);

    // Data sources of the seven bindable fields; they start disabled and empty.
    AddLabel(panel, QStringLiteral("抬头数据源"), 8, 13, 70, 20);
    AddSourceBox(panel, QStringLiteral("组合框_抬头数据源"), 80, 12, 136);
    AddLabel(panel, QStringLiteral("落款数据源"), 240, 12, 70, 20);
    AddSourceBox(panel, QStringLiteral("组合框_落款数据源"), 312, 11, 248);
    AddLabel(panel, QStringLiteral("主体1数据源"), 29, 118, 72, 20);
    AddSourceBox(panel, QStringLiteral("组合框_主体1数据源"), 103, 117, 70);
    AddLabel(panel, QStringLiteral("主体2数据源"), 178, 118, 74, 20);
    // This one box has the client area as parent, so its position is in client coordinates: y 547
    // is 116 below the text panel's top at 431, next to the panel y 117 of the other source boxes.
    AddSourceBox(client, QStringLiteral("组合框_主体2数据源"), 255, 547, 78);
    AddLabel(panel, QStringLiteral("主体3数据源"), 342, 118, 74, 20);
    AddSourceBox(panel, QStringLiteral("组合框_主体3数据源"), 420, 117, 75);
    AddLabel(panel, QStringLiteral("主体4数据源"), 500, 118, 74, 20);
    AddSourceBox(panel, QStringLiteral("组合框_主体4数据源"), 577, 117, 61);
    AddLabel(panel, QStringLiteral("主体5数据源"), 644, 118, 74, 20);
    AddSourceBox(panel, QStringLiteral("组合框_主体5数据源"), 721, 117, 64);

    auto* keepSignature = new QCheckBox(QStringLiteral("落款保持不变"), panel);
    keepSignature->setObjectName(QStringLiteral("选择框_落款不变控制"));
    keepSignature->setGeometry(567, 39, 97, 21);
    keepSignature->setChecked(true);
}

void MainWindow::ConnectCertificateHandlers() {
    // The typeface row is skipped; each spin button's Stepped signal steps the box of its own row.
    for (const SettingRow& row : SettingRows) {
        if (!row.spin) continue;
        const QString box = Name(row.box);
        // The box name is captured by value, because the QString is built inside the loop and is
        // gone after it.
        connect(Control<SpinButton>(Name(row.spin)), &SpinButton::Stepped, this,
                [this, box](int direction) { StepSetting(box, direction); });
    }
    // Body boxes go through PadBodyPiece, which redraws after padding; the other four text boxes
    // below redraw directly.
    for (const char16_t* name : BodyBoxes) {
        QLineEdit* box = Box(Name(name));
        connect(box, &QLineEdit::textChanged, this, [this, box] { PadBodyPiece(box); });
    }
    for (const char16_t* name : {u"编辑框_抬头1", u"编辑框_抬头2", u"编辑框_署名", u"编辑框_日期"})
        connect(Box(Name(name)), &QLineEdit::textChanged, this, [this] { RedrawBoth(); });
    // activated fires on a user's pick, not when the current item is changed from code.
    connect(Control<QComboBox>(QStringLiteral("组合框_字体")), &QComboBox::activated, this, [this] { RedrawBoth(); });
}

void MainWindow::StartUp() {
    SwitchSkinOn();
    // A Today service, when given, supplies the date instead of the system clock.
    const QDate today = services_.Today ? services_.Today->Today() : QDate::currentDate();
    // Year, month and day are written without leading zeros; when this changes the box's text, its
    // handler redraws both canvases.
    Box(QStringLiteral("编辑框_日期"))
        ->setText(QStringLiteral("%1年%2月%3日").arg(today.year()).arg(today.month()).arg(today.day()));
    // The hidden print canvas takes the preview's canvas size, so both renders lay out on the same
    // dimensions.
    printCanvas_->SetCanvasSize(certificateCanvas_->Surface().GetCanvasWidth(),
                                certificateCanvas_->Surface().GetCanvasHeight());
    SetPreviewBackground(DefaultBackground());
    DisableDataControls(*this);
    // The seal diameter is read from its box here and on each diameter step; ReadSettings does not
    // read it.
    state_.SealDiameter = Numbers::IntegerValue(BoxText(QStringLiteral("编辑框_印章直径")));
    // One full redraw after all of the above, since setting the date redraws only when its text
    // actually changes.
    RedrawBoth();
}

// Null when no child has this name; BoxText then yields an empty string, which IntegerValue reads
// as 0.
QLineEdit* MainWindow::Box(const QString& name) const {
    return findChild<QLineEdit*>(name);
}

QString MainWindow::BoxText(const QString& name) const {
    const QLineEdit* box = Box(name);
    return box ? box->text() : QString();
}

// Every field is read from a control at call time; a number box holding no leading number gives 0.
CertificateSettings MainWindow::ReadSettings() const {
    CertificateSettings settings;
    settings.Typeface = Control<QComboBox>(QStringLiteral("组合框_字体"))->currentText();
    auto integer = [this](const char16_t* name) { return Numbers::IntegerValue(BoxText(Name(name))); };
    settings.TypeSize = integer(u"编辑框_字号");
    settings.TopOffset = integer(u"编辑框_上边距");
    settings.LeftOffset = integer(u"编辑框_左边距");
    settings.ContentWidth = integer(u"编辑框_内容宽度");
    settings.SignatureDown = integer(u"编辑框_落款竖位");
    settings.SignatureAcross = integer(u"编辑框_落款横位");
    settings.SealDown = integer(u"编辑框_印章竖位");
    settings.SealAcross = integer(u"编辑框_印章横位");
    settings.SalutationName = BoxText(QStringLiteral("编辑框_抬头1"));
    settings.SalutationSuffix = BoxText(QStringLiteral("编辑框_抬头2"));
    for (int i = 0; i < 5; ++i) settings.BodyPieces[i] = BoxText(Name(BodyBoxes[i]));
    settings.SignatureText = BoxText(QStringLiteral("编辑框_署名"));
    settings.DateText = BoxText(QStringLiteral("编辑框_日期"));
    return settings;
}

// Both canvases are rendered from the same window, the preview first.
void MainWindow::RedrawBoth() {
    RenderCertificate(*this, certificateCanvas_->Surface());
    RenderCertificate(*this, printCanvas_->Surface());
}

void MainWindow::SetPreviewBackground(const QByteArray& bytes) {
    // A file that is not a picture keeps the previous background: nothing is captured.
    QImage picture = LoadPicture(bytes);
    if (picture.isNull()) return;
    // Transparent parts are flattened onto white so that no earlier drawing shows through.
    if (picture.hasAlphaChannel()) {
        QImage flat(picture.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, picture);
        painter.end();
        picture = flat;
    }
    // The picture is stretched over the whole preview canvas, captured back as it now appears,
    // kept in ProgramState and set as the canvas's background before the drawing is cleared.
    Canvas& preview = certificateCanvas_->Surface();
    preview.DrawPicture(picture, 0, 0, preview.GetCanvasWidth(), preview.GetCanvasHeight());
    state_.BackgroundImage = preview.CapturePicture();
    preview.SetBackgroundPicture(state_.BackgroundImage);
    preview.ClearCanvas();
}

// Direction 1 adds one and anything else subtracts one, with no bounds: "18" with -1 becomes "17".
void MainWindow::StepSetting(const QString& boxName, int direction) {
    QLineEdit* box = Box(boxName);
    double value = Numbers::NumberValue(box->text());
    value += direction == 1 ? 1 : -1;
    box->setText(Numbers::Format(value));
    // Only the diameter step refreshes the SealDiameter kept in ProgramState.
    if (boxName == QStringLiteral("编辑框_印章直径")) state_.SealDiameter = Numbers::IntegerValue(box->text());
    // A type size step redraws only the preview; the print canvas keeps its last drawing until
    // another change redraws both.
    if (boxName == QStringLiteral("编辑框_字号"))
        RenderCertificate(*this, certificateCanvas_->Surface());
    else
        RedrawBoth();
}

// Keeps each body piece an even number of GBK bytes, so it fills whole two-unit cells.
void MainWindow::PadBodyPiece(QLineEdit* box) {
    const QString text = box->text();
    // An odd length, such as 3 for "A中", gets a blank, making 4. setText re-enters this handler
    // through textChanged, the now even text passes unchanged, and the canvases redraw twice.
    if (Gbk::ByteLength(text) % 2 != 0) box->setText(text + QLatin1Char(' '));
    RedrawBoth();
    box->deselect();
    // The cursor goes to the end with nothing selected, after the text may have grown.
    box->setCursorPosition(static_cast<int>(box->text().size()));
}
