/*
 * Builds the program's main window by hand: a fixed-size client area inside a scroll area holds
 * the settings panel, the preview panel with its two canvases, and the text panel. Every control
 * sits at an absolute position and is recorded in controls_. Text boxes are registered in views_
 * by certificate field; through that table, typing reaches the CertificateModel and the model's
 * FieldChanged writes back into the boxes. The model's Changed signal redraws the canvases from
 * the session's current layout. Many actions, such as the design and help items, are only created
 * here and connected elsewhere. Closing consults MayClose, and the window announces its end once
 * through AboutToBeDestroyed.
 */
#include "ui/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <algorithm>
#include <memory>

#include "certificate/DateTexts.h"
#include "certificate/DefaultBackground.h"
#include "certificate/Numbers.h"
#include "certificate/PaperSizes.h"
#include "session/Clock.h"
#include "ui/CanvasWidget.h"
#include "ui/PopupComboBox.h"
#include "ui/Skin.h"
#include "ui/SpinButton.h"
#include "ui/VerticalLabel.h"
#include "ui/WindowPlacement.h"

namespace {
// The client area below the menu bar holds the three panels exactly.
constexpr int ClientWidth = 792;
constexpr int ClientHeight = 575;
// The window frame before the window manager has put one around the window: a title bar and
// thin borders.
const QMargins LikelyFrame(4, 30, 4, 4);

QLabel* AddLabel(QWidget* parent, const QString& text, int x, int y, int width, int height) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y, width, height);
    return label;
}

// Text margins are zeroed so the text can use the whole box; readOnly is set for the settings
// rows, whose numbers change only by stepping.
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

// Every data-source box shares the height of 22 pixels; only the position and the width vary.
PopupComboBox* AddSourceBox(QWidget* parent, const QString& name, int x, int y, int width) {
    auto* box = new PopupComboBox(parent);
    box->setObjectName(name);
    box->setGeometry(x, y, width, 22);
    return box;
}

// One row of the settings panel; the typeface row has no spin button and no number. The box is
// named as the field table names the field's control.
struct SettingRow {
    int y;
    const char16_t* caption;
    const char16_t* spin;  // nullptr: the typeface row
    // A pointer to the member of MainWindowControls that this row fills; nullptr on the typeface
    // row.
    NumberSetting MainWindowControls::*control;
    CertificateModel::Field field;
};

// y is the top of the row's box, and the caption is drawn 2 pixels lower. Rows lie 25 pixels
// apart, except the shorter typeface row, which takes 21.
const SettingRow SettingRows[] = {
    {11, u"内容宽度", u"调节器_内容宽度", &MainWindowControls::ContentWidth, CertificateModel::ContentWidth},
    {36, u"字体", nullptr, nullptr, CertificateModel::Typeface},
    {57, u"字号", u"调节器_字号", &MainWindowControls::TypeSize, CertificateModel::TypeSize},
    {82, u"上边距", u"调节器_抬头竖位", &MainWindowControls::TopOffset, CertificateModel::TopOffset},
    {107, u"左边距", u"调节器_抬头横位", &MainWindowControls::LeftOffset, CertificateModel::LeftOffset},
    {132, u"落款竖位", u"调节器_落款竖位", &MainWindowControls::SignatureDown, CertificateModel::SignatureDown},
    {157, u"落款横位", u"调节器_落款横位", &MainWindowControls::SignatureAcross, CertificateModel::SignatureAcross},
    {182, u"印章竖位", u"调节器_印章竖位", &MainWindowControls::SealDown, CertificateModel::SealDown},
    {207, u"印章横位", u"调节器_印章横位", &MainWindowControls::SealAcross, CertificateModel::SealAcross},
    {232, u"印章直径", u"调节器_印章直径", &MainWindowControls::SealDiameter, CertificateModel::SealDiameter},
};

// Ctrl+Z and Ctrl+Shift+Z in a box undo and redo the certificate's edits, not the box's own
// typing: the shortcut is let through to the menu's actions instead of being taken by the box.
class CertificateUndoKeys final : public QObject {
public:
    CertificateUndoKeys(QAction* undo, QAction* redo, QObject* parent) : QObject(parent), undo_(undo), redo_(redo) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        QAction* action = nullptr;
        // Redo is recognised both by the platform's redo binding and by Ctrl+Shift+Z, which the
        // menu action also carries.
        if (key->matches(QKeySequence::Undo))
            action = undo_;
        else if (key->matches(QKeySequence::Redo) ||
                 key->keyCombination() == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z))
            action = redo_;
        if (!action) return false;
        // The override goes unanswered, so the menu's shortcut fires; a key press that still
        // arrives (no shortcut took it, e.g. the window is not the active one) does it here.
        if (event->type() == QEvent::KeyPress && action->isEnabled()) action->trigger();
        // Consuming the key press keeps the box's own undo history from ever acting on these keys.
        return true;
    }

private:
    QAction* undo_;
    QAction* redo_;
};

// Return in the paper row's edit part would pick a matching item; a typed text must not pick
// anything.
class SwallowReturn : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the main Return and the keypad Enter are eaten; every other key reaches the edit
        // part.
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
};

// Turns the UTF-16 literals in the setting table into QString.
QString Name(const char16_t* text) {
    return QString::fromUtf16(text);
}
}  // namespace

MainWindow::MainWindow(Session& session, const Services& services, QWidget* parent)
    : QMainWindow(parent), session_(session), services_(services) {
    // Dialogs the session raises are parented to this window until the destructor clears it.
    session_.SetDialogParent(this);
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("【Orvik】Tessaly V1.1"));
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("客户区"));
    // A fixed client size keeps every absolute geometry below valid; any lack of space is handled
    // by the scroll area.
    client->setFixedSize(ClientWidth, ClientHeight);
    // The panels keep their places; a screen too small for them scrolls them instead.
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("滚动区_客户区"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidget(client);
    setCentralWidget(scroller);
    statusBar()->setObjectName(QStringLiteral("状态栏"));
    statusBar()->setSizeGripEnabled(false);

    // The order matters: the panels fill controls_ and views_, which ConnectCertificateHandlers
    // then wires to the model along with the undo actions BuildMenus created. StartUp needs both
    // canvases, and FitToScreen measures the menu bar.
    BuildMenus();
    BuildSettingsPanel(client);
    BuildPreviewPanel(client);
    BuildTextPanel(client);

    // Both picture buttons use the same image filter, each through its own remembered dialog
    // component.
    sealDialog_.Filter = QStringLiteral("所有图片(*.jpg;*.bmp;*.png)|*.jpg;*.bmp;*.png");
    sampleDialog_.Filter = sealDialog_.Filter;

    ConnectCertificateHandlers();
    StartUp();
    FitToScreen();
}

QSize MainWindow::FullSize() const {
    // The content height is the client area plus the preferred heights of the menu bar and the
    // status bar.
    return QSize(ClientWidth, ClientHeight + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
}

void MainWindow::FitToScreen() {
    // Never larger than the panels need (maximising shows them whole), never larger than the
    // screen's available area: there the panels scroll.
    const QSize full = FullSize();
    setMaximumSize(full);
    // Before the window has a screen, the primary screen is used; with no screen at all, the
    // rectangle is invalid and only the default position applies.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // A visible window measures its real frame as the gap between frameGeometry and geometry;
    // before it is shown, LikelyFrame is taken instead.
    const QMargins frame =
        isVisible()
            ? QMargins(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                       frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom())
            : LikelyFrame;
    resize(FittedClientSize(full, frame, available));
    QPoint topLeft(50, 50);
    if (available.isValid()) {
        const QSize outer = size().grownBy(frame);
        // The window starts at (50,50) and is pulled left or up so the framed window ends inside
        // the available area, but never past its left or top edge. For example, with the area at x
        // 0..1023 and an outer width of 1000, x = max(min(50, 1024 − 1000), 0) = 24.
        topLeft.setX(std::max(std::min(topLeft.x(), available.right() + 1 - outer.width()), available.left()));
        topLeft.setY(std::max(std::min(topLeft.y(), available.bottom() + 1 - outer.height()), available.top()));
    }
    move(topLeft);
}

MainWindow::~MainWindow() {
    // The dialog parent is cleared only if it is still this window, so a parent set by another
    // window stays as it is.
    if (session_.DialogParent() == this) session_.SetDialogParent(nullptr);
    // AboutToBeDestroyed is emitted once, from an accepted close or from here, whichever comes
    // first.
    if (!destroyingAnnounced_) {
        destroyingAnnounced_ = true;
        emit AboutToBeDestroyed();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Without a MayClose hook the window always closes; with one, false keeps it open, and nothing
    // is announced.
    if (MayClose && !MayClose()) {
        event->ignore();
        return;
    }
    if (!destroyingAnnounced_) {
        destroyingAnnounced_ = true;
        emit AboutToBeDestroyed();
    }
    event->accept();
}

void MainWindow::BuildMenus() {
    controls_.ProgramMenu = menuBar()->addMenu(QStringLiteral("程序功能"));
    controls_.ProgramMenu->setObjectName(QStringLiteral("菜单_程序功能"));
    controls_.OpenDesign = controls_.ProgramMenu->addAction(QStringLiteral("打开方案…"));
    controls_.OpenDesign->setObjectName(QStringLiteral("菜单项_打开方案"));
    controls_.OpenDesign->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_O));
    controls_.SaveDesign = controls_.ProgramMenu->addAction(QStringLiteral("保存方案"));
    controls_.SaveDesign->setObjectName(QStringLiteral("菜单项_保存方案"));
    controls_.SaveDesign->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_S));
    controls_.SaveDesignAs = controls_.ProgramMenu->addAction(QStringLiteral("方案另存为…"));
    controls_.SaveDesignAs->setObjectName(QStringLiteral("菜单项_方案另存为"));
    controls_.SaveDesignAs->setShortcut(QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_S));
    controls_.RecentDesigns = controls_.ProgramMenu->addMenu(QStringLiteral("最近的方案"));
    controls_.RecentDesigns->setObjectName(QStringLiteral("菜单_最近的方案"));
    controls_.RecentDesigns->setEnabled(false);
    controls_.ProgramMenu->addSeparator();
    CertificateModel& model = Model();
    controls_.Undo = controls_.ProgramMenu->addAction(QStringLiteral("撤销"));
    controls_.Undo->setObjectName(QStringLiteral("菜单项_撤销"));
    controls_.Undo->setShortcuts(QKeySequence::Undo);
    // Both history actions start disabled; ShowHistory, connected below, enables them from the
    // model's history.
    controls_.Undo->setEnabled(false);
    connect(controls_.Undo, &QAction::triggered, &model, &CertificateModel::Undo);
    controls_.Redo = controls_.ProgramMenu->addAction(QStringLiteral("重做"));
    controls_.Redo->setObjectName(QStringLiteral("菜单项_重做"));
    // Ctrl+Shift+Z comes first, then the platform's redo keys that are not already in the list.
    QList<QKeySequence> redoKeys{QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z)};
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Redo))
        if (!redoKeys.contains(key)) redoKeys << key;
    controls_.Redo->setShortcuts(redoKeys);
    controls_.Redo->setEnabled(false);
    connect(controls_.Redo, &QAction::triggered, &model, &CertificateModel::Redo);
    connect(&model, &CertificateModel::HistoryChanged, this, &MainWindow::ShowHistory);
    controls_.ProgramMenu->addSeparator();
    controls_.BatchPrint = controls_.ProgramMenu->addAction(QStringLiteral("批量打印…"));
    controls_.BatchPrint->setObjectName(QStringLiteral("菜单项_批量打印"));
    controls_.BatchPrint->setEnabled(false);
    controls_.Calibrate = controls_.ProgramMenu->addAction(QStringLiteral("打印校准…"));
    controls_.Calibrate->setObjectName(QStringLiteral("菜单项_打印校准"));
    controls_.ProgramMenu->addSeparator();
    controls_.Exit = controls_.ProgramMenu->addAction(QStringLiteral("退出"));
    controls_.Exit->setObjectName(QStringLiteral("菜单项_退出"));
    QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("程序帮助"));
    helpMenu->setObjectName(QStringLiteral("菜单_程序帮助"));
    controls_.About = helpMenu->addAction(QStringLiteral("版本及作者信息"));
    controls_.About->setObjectName(QStringLiteral("菜单项_版本及作者信息"));
    controls_.Manual = helpMenu->addAction(QStringLiteral("使用说明"));
    controls_.Manual->setObjectName(QStringLiteral("菜单项_使用说明"));
    controls_.Manual->setShortcut(QKeySequence(Qt::Key_F1));
}

void MainWindow::BuildSettingsPanel(QWidget* client) {
    QGroupBox* panel = AddGroup(client, QStringLiteral("分组框1"), 0, 0, 184, 432);
    for (const SettingRow& row : SettingRows) {
        AddLabel(panel, Name(row.caption), 6, row.y + 2, 50, 20);
        // The typeface row gets a combo box holding only the model's current face; ShowField
        // inserts other faces as the model names them.
        if (!row.spin) {
            controls_.Typeface = new PopupComboBox(panel);
            controls_.Typeface->setObjectName(FieldObjectName(row.field));
            controls_.Typeface->setGeometry(56, row.y, 114, 20);
            controls_.Typeface->addItem(Model().Text(row.field));
            continue;
        }
        // The row's member pointer picks the NumberSetting in controls_ that this row fills.
        NumberSetting& setting = controls_.*row.control;
        // The number box is read-only, so its value changes only through the spin button or the
        // model.
        setting.Box = AddBox(panel, FieldObjectName(row.field), Model().Text(row.field), 56, row.y, 96, 24, true);
        // Registering the box in views_ lets ShowField and the textChanged wiring treat it like
        // the text fields.
        views_[row.field] = setting.Box;
        setting.Spin = new SpinButton(panel);
        setting.Spin->setObjectName(Name(row.spin));
        setting.Spin->setGeometry(153, row.y, 16, 24);
    }

    QGroupBox* sources = AddGroup(panel, QStringLiteral("分组框4"), 8, 256, 168, 32);
    controls_.NoDataSource = new QRadioButton(QStringLiteral("无数据源"), sources);
    controls_.NoDataSource->setObjectName(QStringLiteral("单选框_本地"));
    controls_.NoDataSource->setGeometry(8, 10, 72, 16);
    // 无数据源 starts checked, so the window opens with no data source.
    controls_.NoDataSource->setChecked(true);
    controls_.ExternalData = new QRadioButton(QStringLiteral("外部数据"), sources);
    controls_.ExternalData->setObjectName(QStringLiteral("单选框_外部"));
    controls_.ExternalData->setGeometry(90, 10, 69, 16);

    controls_.ImportWorkbook =
        AddButton(panel, QStringLiteral("按钮_导入EXCLE"), QStringLiteral("导入EXCEL"), 4, 289, 64, 20);
    controls_.PreviousRecord =
        AddButton(panel, QStringLiteral("按钮_上一条"), QStringLiteral("上一条"), 78, 289, 48, 20);
    controls_.NextRecord = AddButton(panel, QStringLiteral("按钮_下一条"), QStringLiteral("下一条"), 127, 289, 48, 20);
    controls_.SaveTemplate =
        AddButton(panel, QStringLiteral("按钮_保存内容模板"), QStringLiteral("保存内容模板"), 4, 311, 80, 24);
    controls_.ChooseTemplate =
        AddButton(panel, QStringLiteral("按钮_选择内容模板"), QStringLiteral("选择内容模板"), 92, 311, 80, 24);
    controls_.ImportSeal =
        AddButton(panel, QStringLiteral("按钮_导入印章"), QStringLiteral("导入印章"), 4, 336, 80, 24);
    controls_.ImportSample =
        AddButton(panel, QStringLiteral("按钮_导入证书样图"), QStringLiteral("导入证书样图"), 92, 336, 80, 24);
    controls_.Print = AddButton(panel, QStringLiteral("按钮_打印证书"), QStringLiteral("打印当前证书"), 4, 361, 80, 24);
    controls_.PrintAll =
        AddButton(panel, QStringLiteral("按钮_自动批量打印"), QStringLiteral("自动批量打印"), 92, 362, 80, 24);

    // The certificate paper row. The "mm" label is given room for its glyphs.
    AddLabel(panel, QStringLiteral("证书纸型"), 8, 391, 52, 16);
    controls_.PaperKind = new PopupComboBox(panel);
    controls_.PaperKind->setObjectName(FieldObjectName(CertificateModel::PaperKind));
    controls_.PaperKind->setGeometry(62, 388, 112, 20);
    // The box is editable, so a paper name that is not in the list can still be shown as text.
    controls_.PaperKind->setEditable(true);
    QFont smaller = controls_.PaperKind->font();
    smaller.setPixelSize(10);
    controls_.PaperKind->setFont(smaller);
    AddLabel(panel, QStringLiteral("宽"), 8, 408, 16, 16);
    controls_.PaperWidth = AddBox(panel, FieldObjectName(CertificateModel::PaperWidth),
                                  Model().Text(CertificateModel::PaperWidth), 26, 409, 51, 16);
    // The size boxes are registered in views_ like the text fields, so the model's writes show up
    // in them.
    views_[CertificateModel::PaperWidth] = controls_.PaperWidth;
    AddLabel(panel, QStringLiteral("高"), 83, 408, 16, 16);
    controls_.PaperHeight = AddBox(panel, FieldObjectName(CertificateModel::PaperHeight),
                                   Model().Text(CertificateModel::PaperHeight), 101, 409, 53, 16);
    views_[CertificateModel::PaperHeight] = controls_.PaperHeight;
    AddLabel(panel, QStringLiteral("mm"), 158, 408, 22, 16);
}

void MainWindow::BuildPreviewPanel(QWidget* client) {
    QGroupBox* panel = AddGroup(client, QStringLiteral("分组框3"), 184, 0, 608, 432);
    certificateCanvas_ = new CanvasWidget(CertificateCanvasWidth, CertificateCanvasHeight, panel);
    certificateCanvas_->setObjectName(QStringLiteral("画板1"));
    certificateCanvas_->setGeometry(4, 16, 600, 400);
    // The print canvas lies inside the preview in the window's layout but is never shown.
    printCanvas_ = new CanvasWidget(264, 184, client);
    printCanvas_->setObjectName(QStringLiteral("画板2"));
    printCanvas_->setGeometry(184, 106, 264, 184);
    // The print canvas is created on the client area, not in the preview group, and stays hidden.
    printCanvas_->hide();
}

void MainWindow::BuildTextPanel(QWidget* client) {
    using M = CertificateModel;
    // Each text field's box starts with the model's current text and is registered in views_ under
    // its field.
    auto textBox = [this](QWidget* parent, M::Field field, int x, int y, int width, int height) {
        QLineEdit* box = AddBox(parent, FieldObjectName(field), Model().Text(field), x, y, width, height);
        views_[field] = box;
        return box;
    };
    QGroupBox* panel = AddGroup(client, QStringLiteral("分组框2"), 0, 431, 792, 144);
    AddLabel(panel, QStringLiteral("抬头称呼"), 8, 36, 56, 24);
    controls_.SalutationName = textBox(panel, M::SalutationName, 64, 35, 56, 25);
    controls_.SalutationSuffix = textBox(panel, M::SalutationSuffix, 121, 35, 95, 25);
    AddLabel(panel, QStringLiteral("落款署名"), 256, 38, 56, 22);
    controls_.Signature = textBox(panel, M::Signature, 312, 35, 248, 25);
    AddLabel(panel, QStringLiteral("落款日期"), 582, 12, 56, 24);
    controls_.Date = textBox(panel, M::Date, 641, 11, 144, 25);
    // The date box's right-click is routed to ShowDateMenu, which extends the standard menu with
    // today's date forms.
    controls_.Date->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(controls_.Date, &QWidget::customContextMenuRequested, this, &MainWindow::ShowDateMenu);

    // "主体内容" is written top to bottom, one character a line.
    auto* bodyCaption = new VerticalLabel(QStringLiteral("主体内容"), panel);
    bodyCaption->setGeometry(7, 76, 17, 61);
    // The five body pieces sit side by side, Body1 to Body5 in order, at these x positions and
    // widths.
    const int bodyX[] = {29, 176, 336, 496, 640};
    const int bodyWidth[] = {147, 160, 160, 144, 144};
    for (int i = 0; i < 5; ++i)
        controls_.Body[i] = textBox(panel, static_cast<M::Field>(M::Body1 + i), bodyX[i], 73, bodyWidth[i], 40);

    auto* rule = new QFrame(panel);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(0, 64, 790, 4);

    // Data sources of the seven bindable fields; they start disabled and empty.
    AddLabel(panel, QStringLiteral("抬头数据源"), 8, 13, 70, 20);
    PopupComboBox* salutationSource = AddSourceBox(panel, QStringLiteral("组合框_抬头数据源"), 80, 12, 136);
    AddLabel(panel, QStringLiteral("落款数据源"), 240, 12, 70, 20);
    PopupComboBox* signatureSource = AddSourceBox(panel, QStringLiteral("组合框_落款数据源"), 312, 11, 248);
    // One entry per body piece gives its label and source box places; onClient marks the box that
    // is parented to the client area instead of the panel.
    const struct {
        int labelX, labelWidth, boxX, boxWidth;
        bool onClient;
    } bodySources[] = {{29, 72, 103, 70, false},
                       {178, 74, 255, 78, true},
                       {342, 74, 420, 75, false},
                       {500, 74, 577, 61, false},
                       {644, 74, 721, 64, false}};
    // Filled in body order, since the bindable array below takes them by piece index.
    std::array<PopupComboBox*, 5> bodySourceBoxes{};
    for (int i = 0; i < 5; ++i) {
        const auto& at = bodySources[i];
        AddLabel(panel, QStringLiteral("主体%1数据源").arg(i + 1), at.labelX, 118, at.labelWidth, 20);
        // The second piece's box lies on the client area itself, at the same place on screen.
        bodySourceBoxes[i] =
            at.onClient
                ? AddSourceBox(client, QStringLiteral("组合框_主体%1数据源").arg(i + 1), at.boxX, 547, at.boxWidth)
                : AddSourceBox(panel, QStringLiteral("组合框_主体%1数据源").arg(i + 1), at.boxX, 117, at.boxWidth);
    }

    controls_.KeepSignature = new QCheckBox(QStringLiteral("落款保持不变"), panel);
    controls_.KeepSignature->setObjectName(QStringLiteral("选择框_落款不变控制"));
    controls_.KeepSignature->setGeometry(567, 39, 97, 21);
    // Both check boxes start from the document, before their toggled handlers exist, so this
    // setChecked writes nothing back to the model.
    controls_.KeepSignature->setChecked(Document().SignatureKept);
    controls_.LineBreakRules = new QCheckBox(QStringLiteral("标点避头尾"), panel);
    controls_.LineBreakRules->setObjectName(FieldObjectName(CertificateModel::LineBreakRules));
    controls_.LineBreakRules->setGeometry(676, 39, 108, 21);
    controls_.LineBreakRules->setChecked(Document().Settings.LineBreakRules);

    // The order must follow the BindableField numbering, because the loop below takes entries by
    // the field's number.
    const std::array<PopupComboBox*, BindableFieldCount> sourceBoxes{
        salutationSource,   signatureSource,    bodySourceBoxes[0], bodySourceBoxes[1],
        bodySourceBoxes[2], bodySourceBoxes[3], bodySourceBoxes[4]};
    for (int field = 0; field < BindableFieldCount; ++field) {
        const auto which = static_cast<BindableField>(field);
        // Each entry pairs the bindable field with its text box from views_ and its data-source
        // box.
        controls_.DataFields[field] = {which, views_[FieldOfBindable(which)], sourceBoxes[field]};
    }
}

void MainWindow::ConnectCertificateHandlers() {
    CertificateModel& model = Model();
    // One filter object, owned by the window, serves every box.
    auto* undoKeys = new CertificateUndoKeys(controls_.Undo, controls_.Redo, this);
    // What the user types is an edit of the model. A write of the model's own comes back here
    // with the text the model already holds and changes nothing.
    for (int field = 0; field < CertificateModel::TextFieldCount; ++field) {
        QLineEdit* box = views_[field];
        // views_ has entries only for fields that have a box; the others are skipped.
        if (!box) continue;
        box->installEventFilter(undoKeys);
        const auto which = static_cast<CertificateModel::Field>(field);
        connect(box, &QLineEdit::textChanged, this, [&model, which](const QString& text) { model.Type(which, text); });
    }
    controls_.PaperKind->installEventFilter(undoKeys);
    ConnectPaperRow();
    for (const SettingRow& row : SettingRows) {
        if (!row.spin) continue;
        const NumberSetting& setting = controls_.*row.control;
        setting.Spin->StepsBox(setting.Box);
        const CertificateModel::Field field = row.field;
        connect(setting.Spin, &SpinButton::Stepped, this,
                [this, setting, field](int direction, int times) { StepSetting(setting, field, direction, times); });
    }
    // activated fires only for a user's pick, not for setCurrentIndex, so ShowField's updates
    // never turn into edits.
    connect(controls_.Typeface, &QComboBox::activated, this, [this, &model](int index) {
        model.Edit({{CertificateModel::Typeface, controls_.Typeface->itemText(index)}}, QStringLiteral("选择字体"));
    });
    connect(controls_.KeepSignature, &QCheckBox::toggled, this,
            [&model](bool kept) { model.WriteSignatureKept(kept); });
    // The setting is stored as the text "1" or "0", under an undo caption that names which way it
    // was switched.
    connect(controls_.LineBreakRules, &QCheckBox::toggled, this, [&model](bool on) {
        model.Edit({{CertificateModel::LineBreakRules, on ? QStringLiteral("1") : QStringLiteral("0")}},
                   on ? QStringLiteral("打开标点避头尾") : QStringLiteral("关闭标点避头尾"));
    });
    connect(&model, &CertificateModel::FieldChanged, this, &MainWindow::ShowField);
    connect(&model, &CertificateModel::Changed, this, &MainWindow::ModelChanged);
    connect(&session_, &Session::CertificatePrinting, this, &MainWindow::DrawTextsOnPrintCanvas);
}

void MainWindow::ConnectPaperRow() {
    QComboBox* paper = controls_.PaperKind;
    {
        // Signals are blocked while the list is rebuilt, so clearing and filling it emits no index
        // changes.
        const QSignalBlocker quiet(paper);
        paper->clear();
        for (const PaperSize& size : PaperSizeTable) paper->addItem(QString::fromUtf16(size.ItemText));
        // NoInsert keeps typed names out of the list.
        paper->setInsertPolicy(QComboBox::NoInsert);
        paper->lineEdit()->installEventFilter(new SwallowReturn(paper));
        // QComboBox also picks the item whose text the edit part holds when editing ends
        // (leaving the box, perhaps on a text the auto-completion filled in). Typing picks
        // nothing: only the list (the popup, the arrow keys, the wheel) does.
        QObject::disconnect(paper->lineEdit(), &QLineEdit::editingFinished, paper, nullptr);
        QObject::disconnect(paper->lineEdit(), &QLineEdit::returnPressed, paper, nullptr);
    }
    // At first no item is picked; ShowPaperKind then shows the model's name, as an item or as edit
    // text.
    paper->setCurrentIndex(-1);
    ShowPaperKind();
    // Only a pick from the list writes the fields, the paper's name with its size as one step;
    // typing into the edit part does not.
    connect(paper, &QComboBox::activated, this, [this, paper](int index) {
        const std::optional<PaperSize> size = FindPaperSize(paper->itemText(index));
        // An item text that FindPaperSize does not know writes nothing.
        if (!size) return;
        // Width, height and name go in one Edit, so one undo restores all three.
        Model().Edit({{CertificateModel::PaperWidth, QString::number(size->WidthMm)},
                      {CertificateModel::PaperHeight, QString::number(size->HeightMm)},
                      {CertificateModel::PaperKind, paper->itemText(index)}},
                     QStringLiteral("选择证书纸型"));
    });
}

void MainWindow::ShowHistory() {
    const CertificateModel& model = session_.Certificate();
    controls_.Undo->setEnabled(model.CanUndo());
    // Each caption appends the model's text for the next step to 撤销 or 重做.
    controls_.Undo->setText(QStringLiteral("撤销") + model.UndoText());
    controls_.Redo->setEnabled(model.CanRedo());
    controls_.Redo->setText(QStringLiteral("重做") + model.RedoText());
}

void MainWindow::ShowPaperKind() {
    // The row names the paper the model holds; a name that is no list item (the start-up's)
    // stands as the edit text.
    QComboBox* paper = controls_.PaperKind;
    const QString kind = Model().Text(CertificateModel::PaperKind);
    // The list is left alone when its text matches and the index agrees with it: the item's index
    // for a listed name, -1 for any other.
    if (paper->currentText() == kind && paper->findText(kind) == paper->currentIndex()) return;
    // Blocked so that this display update cannot fire the list's signals.
    const QSignalBlocker quiet(paper);
    const int index = paper->findText(kind);
    paper->setCurrentIndex(index);
    if (index < 0) {
        paper->setEditText(kind);
        // The cursor goes to 0 so that a long name shows its beginning.
        if (paper->lineEdit()) paper->lineEdit()->setCursorPosition(0);
    }
}

void MainWindow::ShowField(CertificateModel::Field field) {
    const CertificateModel& model = Model();
    // KeepSignature, LineBreakRules, PaperKind and Typeface have controls of their own; every
    // other field in range is shown in a text box.
    if (field == CertificateModel::KeepSignature) {
        controls_.KeepSignature->setChecked(Document().SignatureKept);
        return;
    }
    if (field == CertificateModel::LineBreakRules) {
        const QSignalBlocker quiet(controls_.LineBreakRules);
        controls_.LineBreakRules->setChecked(Document().Settings.LineBreakRules);
        return;
    }
    if (field == CertificateModel::PaperKind) {
        ShowPaperKind();
        return;
    }
    if (field == CertificateModel::Typeface) {
        QComboBox* list = controls_.Typeface;
        const QSignalBlocker quiet(list);
        int index = list->findText(model.Text(field));
        // A face the list lacks is inserted at the top and selected.
        if (index < 0) {
            list->insertItem(0, model.Text(field));
            index = 0;
        }
        list->setCurrentIndex(index);
        return;
    }
    // Fields beyond the text fields have no box to update.
    if (field < 0 || field >= CertificateModel::TextFieldCount) return;
    QLineEdit* box = views_[field];
    // Comparing first leaves the box and its cursor alone when the model only echoes typed text,
    // which also ends the textChanged round trip.
    if (box && box->text() != model.Text(field)) box->setText(model.Text(field));
}

void MainWindow::ModelChanged(const QList<CertificateModel::Field>& fields) {
    // The type size alone redraws the preview only; the print canvas takes it at its next
    // rendering, which every print performs.
    if (fields == QList<CertificateModel::Field>{CertificateModel::TypeSize})
        Redraw(false);
    else if (fields != QList<CertificateModel::Field>{CertificateModel::KeepSignature} &&
             fields != QList<CertificateModel::Field>{CertificateModel::PaperKind})
        Redraw(true);
}

void MainWindow::StartUp() {
    SwitchSkinOn();
    // The print canvas takes the preview canvas's size, so the single layout in Redraw fits both.
    printCanvas_->SetCanvasSize(certificateCanvas_->Surface().GetCanvasWidth(),
                                certificateCanvas_->Surface().GetCanvasHeight());
    // The session starts from the default background; Redraw then draws the state it set up onto
    // both canvases.
    session_.StartUp(DefaultBackground());
    Redraw(true);
}

QDate MainWindow::Today() const {
    // An injected clock, if present, gives the date; otherwise the system's current date is used.
    return services_.Today ? services_.Today->Today() : QDate::currentDate();
}

void MainWindow::ShowDateMenu(const QPoint& at) {
    // The box's own editing menu, then today's date in each form certificates use; a choice is
    // one edit.
    std::unique_ptr<QMenu> menu(controls_.Date->createStandardContextMenu());
    menu->setObjectName(QStringLiteral("菜单_日期"));
    menu->addSeparator();
    // Each choice captures its own text, and a pick becomes a single edit captioned 选择落款日期.
    for (const QString& text : DateTexts::All(Today())) {
        QAction* choice = menu->addAction(text);
        connect(choice, &QAction::triggered, this, [this, text] {
            Model().Edit({{CertificateModel::Date, text}}, QStringLiteral("选择落款日期"));
        });
    }
    menu->exec(controls_.Date->mapToGlobal(at));
}

void MainWindow::RenderOn(CanvasWidget& widget, const CertificateLayout& layout) {
    const CertificateDocument& document = Document();
    Canvas& canvas = widget.Surface();
    // The preview shows the certificate picture; the print canvas has none, as the stock has.
    const PageBackground background = &widget == certificateCanvas_ ? PageBackground::Whole : PageBackground::None;
    // The surface is cleared and given the document's type size before the page is painted.
    canvas.ClearCanvas();
    canvas.SetTypeSize(document.Settings.TypeSize);
    canvas.Paint([&](QPainter& painter) {
        renderer_.PaintPage(painter, PagePlan{document, layout, CanvasPlacement(), background});
    });
}

void MainWindow::Redraw(bool printCanvasToo) {
    // Both canvases have the same size and the document's settings: one layout serves both.
    const CertificateLayout& layout = session_.CurrentLayout();
    RenderOn(*certificateCanvas_, layout);
    if (printCanvasToo) RenderOn(*printCanvas_, layout);
}

void MainWindow::DrawTextsOnPrintCanvas(const CertificateDocument& document, const CertificateLayout& layout) {
    Canvas& canvas = printCanvas_->Surface();
    // When the session prints, the print canvas is cleared and given only the texts, using the
    // document and layout the signal carries.
    canvas.ClearCanvas();
    canvas.SetTypeSize(document.Settings.TypeSize);
    canvas.Paint([&](QPainter& painter) {
        // Drawing is clipped to the certificate canvas's extent, so text beyond its edges is not
        // drawn.
        painter.setClipRect(QRectF(0, 0, CertificateCanvasWidth, CertificateCanvasHeight));
        renderer_.DrawTexts(painter, layout, document.Settings.Typeface, document.Settings.TypeSize);
    });
}

void MainWindow::StepSetting(const NumberSetting& setting, CertificateModel::Field field, int direction, int times) {
    // Several steps at once (a held arrow, a wheel turn) are one change of the box and one edit.
    QString text = setting.Box->text();
    // The text is stepped times over before the single Edit; for example, three wheel steps make
    // one undo entry captioned 调节 and the field's caption.
    for (int i = 0; i < times; ++i) text = Numbers::Stepped(text, direction);
    Model().Edit({{field, text}}, QStringLiteral("调节") + FieldCaptionText(field));
}
