// The wizard as a window: its painting, its window menu and the ways it closes.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "gui_support.h"
#include "tools_app.h"
#include "zendra_prompts.h"
#include "zendra_version.h"

namespace zendra::test {
namespace {

// Reference colours that the frame, the header band and the bottom band are compared against.
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kGray = qRgb(128, 128, 128);

// Masks off alpha and forces it opaque, so a grabbed or loaded pixel compares equal to the qRgb
// constants whatever alpha it carried; e.g. 0x00808080 becomes 0xFF808080, which equals kGray.
QRgb Pixel(const QImage& image, int x, int y) {
    return (image.pixel(x, y) & 0xFFFFFF) | 0xFF000000;
}

// The area of the header band right of the picture's cell that is not white: the title's ink.
QRect TitleInk(const QImage& image) {
    // A null rect united with each non-white pixel grows into their bounding box, so a scan that
    // meets only white returns an empty rect. Rows 1..78 stay inside the frame; columns start at
    // 96, just past the picture's cell (x 6..95), and stop before the right frame column.
    QRect ink;
    for (int y = 1; y < 79; ++y) {
        for (int x = 96; x < image.width() - 1; ++x) {
            if (Pixel(image, x, y) != kWhite) ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// The picture's cell: the bitmap at (6, 6), white in the rest of the 90 x 70 cell.
void ExpectPictureCell(const QImage& image) {
    // The size assertion guards the loop's assumption that the bitmap fits the 90 x 70 cell.
    // Mismatches are counted rather than asserted per pixel, so one failure reports the whole
    // cell.
    const QImage picture(":/header.bmp");
    ASSERT_EQ(picture.size(), QSize(76, 66));
    int wrong = 0;
    for (int y = 0; y < 70; ++y) {
        for (int x = 0; x < 90; ++x) {
            const QRgb expected =
                x < picture.width() && y < picture.height() ? Pixel(picture, x, y) : kWhite;
            wrong += Pixel(image, 6 + x, 6 + y) != expected;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Pending events are processed first so that a repaint queued by update() or a page change lands
// before the grab.
QImage Grab(CToolsDlg& dlg) {
    QCoreApplication::processEvents();
    return dlg.grab().toImage();
}

using WindowTest = GuiTest;

TEST_F(WindowTest, PaintsTheHeaderBandTheTitleThePictureAndTheGrayBand) {
    const QImage image = Grab(*dlg);
    // Every fixed coordinate below assumes this size, so a mismatch stops the test here.
    ASSERT_EQ(image.size(), QSize(480, 325));

    // Header band: black frame on rows 0 and 79 and columns 0 and 479, white inside.
    int wrong = 0;
    // Rows 0 and 79 across the full width, then columns 0 and 479 down the band's 80 rows.
    for (int x = 0; x < 480; ++x)
        wrong += (Pixel(image, x, 0) != kBlack) + (Pixel(image, x, 79) != kBlack);
    for (int y = 0; y < 80; ++y)
        wrong += (Pixel(image, 0, y) != kBlack) + (Pixel(image, 479, y) != kBlack);
    // Column 1 lies just inside the frame and column 100 lies past the picture's cell; rows 1 and
    // 78 are the inner edges of the band.
    for (int y = 1; y < 79; ++y)
        wrong += (Pixel(image, 1, y) != kWhite) + (Pixel(image, 100, y) != kWhite);
    for (int x = 1; x < 479; ++x)
        wrong += (Pixel(image, x, 1) != kWhite) + (Pixel(image, x, 78) != kWhite);
    EXPECT_EQ(wrong, 0);

    ExpectPictureCell(image);

    // Title: its right edge 10 pixels from the right, centred in the band.
    const QFontMetrics metrics(dlg->TitleFont());
    // TitleInk must find something, or the edge checks below would read an empty rect.
    const QRect ink = TitleInk(image);
    ASSERT_FALSE(ink.isEmpty());
    // Right-aligned: the ink's right edge lies within 3 px left of column 469, which is 10 px
    // inside the right edge. The left edge is expected at 470 minus the text's advance (e.g. 320
    // for an advance of 150), with 3 px either way because glyph ink differs from advance.
    EXPECT_LE(ink.right(), 480 - 10 - 1);
    EXPECT_GE(ink.right(), 480 - 10 - 1 - 3);
    EXPECT_NEAR(ink.left(), 480 - 10 - metrics.horizontalAdvance("Choose operation"), 3);
    // Vertical centring: the band's middle row 40 minus half the line height; the ink must fit
    // inside one line height from that row.
    const int top = 40 - metrics.height() / 2;
    EXPECT_GE(ink.top(), top);
    EXPECT_LT(ink.bottom(), top + metrics.height());

    // Gray band from row 280, the black line on its top row; the page area above is neither.
    wrong = 0;
    // Row 280 is the black line; rows 281, 290, 314 and 324 sample the band's top, inside and
    // bottom.
    for (int x = 0; x < 480; ++x) {
        wrong += Pixel(image, x, 280) != kBlack;
        for (int y : {281, 290, 314, 324})
            wrong += Pixel(image, x, y) != kGray;
    }
    // These sampled columns are checked over every row of the band, from 281 to 324.
    for (int y = 281; y < 325; ++y) {
        for (int x : {0, 100, 206, 284, 380, 479})
            wrong += Pixel(image, x, y) != kGray;
    }
    EXPECT_EQ(wrong, 0);
    // Row 279 belongs to the page area, so it must be neither gray nor black; this pins the band's
    // start to row 280 exactly.
    EXPECT_NE(Pixel(image, 5, 279), kGray);
    EXPECT_NE(Pixel(image, 5, 279), kBlack);
}

TEST_F(WindowTest, PictureCellIsDrawnOverALongTitleAndAnEmptyTitleDrawsNothing) {
    // The page as the core would show it, with a title of its own.
    PageValues values;
    // A 120-character title is wider than the band, so the picture's cell must still be intact
    // when drawn over its overflow.
    values.title = std::string(120, 'W');
    dlg->ShowPage(values);
    // update() only schedules a repaint; Grab's processEvents delivers it.
    dlg->update();
    QImage image = Grab(*dlg);
    ExpectPictureCell(image);
    EXPECT_FALSE(TitleInk(image).isEmpty());

    // An empty title must leave no ink right of the cell.
    values.title.clear();
    dlg->ShowPage(values);
    dlg->update();
    image = Grab(*dlg);
    ExpectPictureCell(image);
    EXPECT_TRUE(TitleInk(image).isEmpty());
}

TEST_F(WindowTest, TitleChangesAreRepainted) {
    // The title before Start is the first page's; after Start the longer title moves the left edge
    // left.
    const QRect before = TitleInk(Grab(*dlg));
    MakeDirs(tmp / "tree");
    Start(tmp / "tree", Operation::kCleanTemporaries);
    const QRect after = TitleInk(Grab(*dlg));
    // "Clean unnecessary temporary files (final operation) " ends in a blank.
    EXPECT_LT(after.left(), before.left());
    EXPECT_LT(after.right(), before.right());
}

// One labelled way of asking to close, so a single loop can check that every route prompts the
// same way.
struct CloseRoute {
    const char* name;
    void (*request)(CToolsDlg&);
};

// Action 1 of the window menu is the Close entry, as the menu test below shows.
const CloseRoute kCloseRoutes[] = {
    {"Exit", [](CToolsDlg& d) { Ctl<QPushButton>(d, kIdExit)->click(); }},
    {"close button or Alt+F4", [](CToolsDlg& d) { d.close(); }},
    {"window menu", [](CToolsDlg& d) { WindowMenu(d)->actions().at(1)->trigger(); }},
};

TEST_F(WindowTest, EveryCloseRequestAsksAndOnlyYesEndsTheWizard) {
    for (const CloseRoute& route : kCloseRoutes) {
        SCOPED_TRACE(route.name);
        // A fresh dialog and a reset prompt record make each route start from zero prompts.
        Prompts::reset();
        HookedDlg d(&disk);
        d.Create();
        d.show();
        InputEdit(d)->setText("kept");
        // The page ids and the typed text are captured to prove that answering No changes nothing.
        const std::vector<int> ids = PageIds(d);

        Prompts::setNextAnswer(QMessageBox::No);
        route.request(d);
        ASSERT_EQ(Prompts::shown().size(), 1u);
        const Prompts::Shown& box = Prompts::shown()[0];
        EXPECT_EQ(box.text, "Quit CVS tools?");
        EXPECT_EQ(box.caption, "Request");
        EXPECT_EQ(box.icon, QMessageBox::Question);
        EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(PageIds(d), ids);
        EXPECT_EQ(InputEdit(d)->text(), "kept");

        // The second request on the same dialog brings the prompt count to 2 and, with Yes, hides
        // the window.
        Prompts::setNextAnswer(QMessageBox::Yes);
        route.request(d);
        EXPECT_EQ(Prompts::shown().size(), 2u);
        EXPECT_FALSE(d.isVisible());
    }
}

TEST_F(WindowTest, EscapeOnAnIdlePageEndsTheWizardWithoutAsking) {
    // Unlike the close routes, Escape on an idle page rejects the dialog without any prompt.
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_TRUE(Prompts::shown().empty());
}

TEST_F(WindowTest, TheProgramEndsWhenTheWizardEnds) {
    bool ended = false;
    // The zero-delay timer fires only once InitInstance's modal loop is running; if no modal
    // widget exists then, ended stays false and the test fails.
    QTimer::singleShot(0, [&ended] {
        if (QWidget* wizard = QApplication::activeModalWidget()) {
            ended = true;
            QTest::keyClick(wizard, Qt::Key_Escape);
        }
    });
    CToolsApp("").InitInstance();  // returns once the wizard has ended
    EXPECT_TRUE(ended);
    // Once InitInstance returns, no modal widget remains.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(WindowTest, HeaderBandOffersTheWindowMenuWithTheAboutItem) {
    QMenu* menu = WindowMenu(*dlg);
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), "Mi&nimize");
    EXPECT_EQ(actions[1]->text(), "&Close\tAlt+F4");
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), "&About ZendraDUZozova...");

    // The About item raises an information box; the window stays visible.
    actions[3]->trigger();
    ASSERT_EQ(Prompts::shown().size(), 1u);
    EXPECT_EQ(Prompts::shown()[0].caption, "About ZendraDUZozova");
    EXPECT_TRUE(Prompts::shown()[0].text.startsWith(QStringLiteral("ZendraDUZozova ") +
                                                    QString::fromLatin1(zendra::kVersion) +
                                                    QStringLiteral("\n")));
    EXPECT_EQ(Prompts::shown()[0].icon, QMessageBox::Information);
    EXPECT_TRUE(dlg->isVisible());

    // Only the header band offers it.
    for (const auto& [where, shown] :
         {std::pair{QPoint(240, 200), false}, std::pair{QPoint(240, 300), false},
          std::pair{QPoint(240, 40), true}}) {
        // Context menu requests at y 200 (page area), 300 (gray band) and 40 (header band); only
        // the last shows the menu, and hide() resets it between tries.
        QContextMenuEvent event(QContextMenuEvent::Mouse, where, dlg->mapToGlobal(where));
        QApplication::sendEvent(dlg.get(), &event);
        EXPECT_EQ(menu->isVisible(), shown) << where.y();
        menu->hide();
    }

    actions[0]->trigger();
    EXPECT_TRUE(dlg->isMinimized());
}

TEST_F(WindowTest, WindowHasAFixedSizeIsCentredAndCarriesTheIcons) {
    EXPECT_EQ(dlg->size(), QSize(480, 325));
    EXPECT_EQ(dlg->minimumSize(), QSize(480, 325));
    EXPECT_EQ(dlg->maximumSize(), QSize(480, 325));
    EXPECT_EQ(dlg->windowTitle(), "ZendraDUZozova");
    EXPECT_TRUE(dlg->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dlg->windowFlags() & Qt::WindowMaximizeButtonHint);
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Frame decorations and rounding can shift the centre a little, hence the 40 px Manhattan
    // tolerance.
    EXPECT_LE((dlg->frameGeometry().center() - centre).manhattanLength(), 40);
    const QList<QSize> sizes = dlg->windowIcon().availableSizes();
    for (const int size : {16, 32, 48, 256})
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    // Next is the default button, so Enter activates it.
    EXPECT_EQ(Ctl<QPushButton>(*dlg, kIdNext)->isDefault(), true);
}

}  // namespace
}  // namespace zendra::test
