// The about window: its controls where they belong, its texts, its emblem, and that it is modal.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include "ui/AboutWindow.h"

namespace {

struct ControlCase {
    const char16_t* Name;
    QRect Geometry;
};

class AboutWindowControl : public ::testing::TestWithParam<ControlCase> {};

TEST_P(AboutWindowControl, StandsWhereTheLayoutPutsIt) {
    QWidget owner;
    AboutWindow window(&owner);
    QWidget* control = window.findChild<QWidget*>(QString::fromUtf16(GetParam().Name));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->geometry(), GetParam().Geometry);
    // The rect check confines each control to the 262 x 180 window. For example, 编辑框2 at (8, 112,
    // 248, 64) spans x 8 to 255 and y 112 to 175, which fits.
    EXPECT_TRUE(window.rect().contains(control->geometry()));
}

INSTANTIATE_TEST_SUITE_P(Controls, AboutWindowControl,
                         ::testing::Values(ControlCase{u"图片框1", QRect(0, 3, 88, 104)},
                                           ControlCase{u"编辑框1", QRect(90, 0, 168, 104)},
                                           ControlCase{u"编辑框2", QRect(8, 112, 248, 64)}));

// Equal minimum and maximum sizes mean the window cannot be resized, so the fixed control
// rectangles checked above stay valid.
TEST(AboutWindow, CaptionPlaceAndSize) {
    QWidget owner;
    AboutWindow window(&owner);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("版本及作者信息"));
    EXPECT_EQ(window.pos(), QPoint(50, 50));
    EXPECT_EQ(window.size(), QSize(262, 180));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_TRUE(window.isModal());
}

TEST(AboutWindow, TellsNameVersionMakersAndWhereToReportProblems) {
    QWidget owner;
    AboutWindow window(&owner);
    auto* box1 = window.findChild<QTextEdit*>(QStringLiteral("编辑框1"));
    auto* box2 = window.findChild<QTextEdit*>(QStringLiteral("编辑框2"));
    ASSERT_TRUE(box1 && box2);
    EXPECT_TRUE(box1->isReadOnly());
    const QStringList lines = box1->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], QString());
    EXPECT_EQ(lines[1], QStringLiteral("程序名称：Tessaly"));
    EXPECT_EQ(lines[2], QStringLiteral("版本号：V1.0.0.0"));
    EXPECT_EQ(lines[3], QStringLiteral("制作：Tessaly 项目组"));
    // Only the label of the feedback line is pinned; whatever follows the colon is left free.
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("问题反馈：")));
    EXPECT_TRUE(box2->toPlainText().contains(QStringLiteral("Tessaly")));
}

TEST(AboutWindow, TextsFitTheirBoxesWithoutScrolling) {
    QWidget owner;
    AboutWindow window(&owner);
    // Showing the window and processing events gives the viewports their real sizes, which the
    // scroll-bar range and document height are then measured against.
    window.show();
    QApplication::processEvents();
    for (const char16_t* name : {u"编辑框1", u"编辑框2"}) {
        auto* box = window.findChild<QTextEdit*>(QString::fromUtf16(name));
        ASSERT_NE(box, nullptr);
        // A maximum of 0 means the scroll bar has no range, because the whole text already fits.
        EXPECT_EQ(box->verticalScrollBar()->maximum(), 0) << QString::fromUtf16(name).toStdString();
        EXPECT_LE(box->document()->size().height(), box->viewport()->height())
            << QString::fromUtf16(name).toStdString();
    }
}

TEST(AboutWindow, ShowsItsEmblem) {
    QWidget owner;
    AboutWindow window(&owner);
    auto* picture = window.findChild<QLabel*>(QStringLiteral("图片框1"));
    ASSERT_NE(picture, nullptr);
    const QImage emblem = picture->pixmap().toImage();
    ASSERT_EQ(emblem.size(), QSize(88, 104));
    // The seal's red is in the picture.
    bool red = false;
    // Both loops stop at the first pixel that exactly equals the seal colour; one matching pixel
    // is enough.
    for (int y = 0; y < emblem.height() && !red; ++y)
        for (int x = 0; x < emblem.width() && !red; ++x) red = emblem.pixelColor(x, y) == QColor(0xC8, 0x10, 0x2E);
    EXPECT_TRUE(red);
}

TEST(AboutWindow, IsModalOverItsOwnerUntilClosed) {
    QWidget owner;
    owner.show();
    QString modalCaption;
    bool ownerBlocked = false;
    // ShowAboutWindow does not return until the window closes, so the checks run from a zero-delay
    // timer that fires inside its modal event loop.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // When no modal widget is active, nothing is recorded, and the checks after the call fail
        // on an empty caption.
        if (modal == nullptr) return;
        modalCaption = modal->windowTitle();
        // ownerBlocked is true only if the modal widget is not the owner itself and is parented to
        // the owner.
        ownerBlocked = QApplication::activeModalWidget() != &owner && modal->parentWidget() == &owner;
        // Closing the window ends its modal loop, which lets ShowAboutWindow return to the checks
        // below.
        modal->close();
    });
    ShowAboutWindow(&owner);
    EXPECT_EQ(modalCaption, QStringLiteral("版本及作者信息"));
    EXPECT_TRUE(ownerBlocked);
    // Once ShowAboutWindow has returned, no modal widget may be left active.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
