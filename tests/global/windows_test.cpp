/*
 * Exercises the window helpers and two small windows. Placement is saved to and restored from an
 * IniFile section named after the widget's object name. Panel editors are greyed when the panel
 * cannot be edited. The amount field filters keystrokes. TfrmInfos and TfrmProgress are checked
 * for layout and cursor handling, and a button is wired by its exact name. Most widgets are never
 * shown. The framed-window test shows each window and waits until it is exposed before comparing
 * geometry and frame geometry across repeated save and restore rounds.
 */
#include "global/infos.h"
#include "global/ini_file.h"
#include "global/money_edit.h"
#include "global/progress.h"
#include "global/window_helpers.h"

#include "fixtures/temp_dir.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

TEST(WindowPlacement, SavedUnderTheWindowNameAndRestored)
{
    TestDir d;
    IniFile ini(d.file(QStringLiteral("TILO.INI")));
    QWidget w;
    w.setObjectName(QStringLiteral("frmReglement"));
    w.setGeometry(40, 60, 345, 420);
    // The placement goes to disk: a second IniFile on the same path reads it back, under the
    // upper-cased object name, with SF_ keys.
    SaveFormPlacement(w, ini);
    IniFile back(ini.path());
    back.load();
    EXPECT_EQ(back.readInteger(QStringLiteral("FRMREGLEMENT"), QStringLiteral("SF_LEFT"), -1), 40);
    EXPECT_EQ(back.readInteger(QStringLiteral("FRMREGLEMENT"), QStringLiteral("SF_HEIGHT"), -1), 420);

    QWidget again;
    again.setObjectName(QStringLiteral("frmReglement"));
    // Lookup uses the object name only, so a brand-new widget named frmReglement gets 40, 60, 345,
    // 420.
    RestoreFormPlacement(again, back);
    EXPECT_EQ(again.geometry(), QRect(40, 60, 345, 420));

    // a window never saved keeps its design placement
    QWidget other;
    other.setObjectName(QStringLiteral("frmListClient"));
    other.setGeometry(5, 6, 300, 200);
    // The file has no FRMLISTCLIENT section, so the geometry is left as it was set.
    RestoreFormPlacement(other, back);
    EXPECT_EQ(other.geometry(), QRect(5, 6, 300, 200));
}

// A shown window has a frame (two pixels on the offscreen platform, a title
// bar under a window manager): saving and restoring it again and again must
// leave it where it was.
TEST(WindowPlacement, ShownFramedWindowStaysWhereItWas)
{
    TestDir d;
    IniFile ini(d.file(QStringLiteral("TILO.INI")));
    QWidget first;
    first.setObjectName(QStringLiteral("frmReglement"));
    first.setGeometry(40, 60, 345, 420);
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    // Without a frame, the frame and client origins match, and the rounds below could not show any
    // drift.
    ASSERT_NE(first.frameGeometry().topLeft(), first.geometry().topLeft()) << "the window has no frame";
    const QRect placed = first.geometry();
    const QRect framed = first.frameGeometry();
    SaveFormPlacement(first, ini);
    // Each round restores, shows and saves again. If the offset between the frame and the client
    // origin got into the stored values, it would add up round after round, so both geometries
    // must equal the first window's every time.
    for (int round = 1; round <= 3; ++round) {
        QWidget again;
        again.setObjectName(QStringLiteral("frmReglement"));
        // This restores from the same in-memory IniFile that the previous SaveFormPlacement
        // updated, without rereading the file.
        RestoreFormPlacement(again, ini);
        again.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
        EXPECT_EQ(again.geometry(), placed) << "round " << round;
        EXPECT_EQ(again.frameGeometry(), framed) << "round " << round;
        SaveFormPlacement(again, ini);
    }
}

TEST(PanelEditors, GreyWhenNotEditable)
{
    QWidget panel;
    auto *edit = new QLineEdit(&panel);
    auto *combo = new QComboBox(&panel);
    auto *disabled = new QLineEdit(&panel);
    disabled->setEnabled(false);
    auto *label = new QLabel(&panel);
    const QColor grey(242, 242, 242);
    // Passing false marks the panel as not editable. Both the line edit and the combo box get the
    // grey Base colour.
    ColourPanelEditors(panel, false);
    EXPECT_EQ(edit->palette().color(QPalette::Base), grey);
    EXPECT_EQ(combo->palette().color(QPalette::Base), grey);
    // Passing true brings enabled editors back from grey. The disabled edit stays grey, and the
    // label is left alone.
    ColourPanelEditors(panel, true);
    EXPECT_NE(edit->palette().color(QPalette::Base), grey);
    EXPECT_EQ(disabled->palette().color(QPalette::Base), grey); // disabled stays grey
    EXPECT_NE(label->palette().color(QPalette::Base), grey);    // not an editor
}

TEST(MoneyField, RefusesWhatCannotBeAnAmount)
{
    MoneyEdit e(nullptr, 2);
    // The keys are typed one by one through the field's filter. The letter, the comma and the
    // third decimal digit are refused, which leaves 125.67.
    QTest::keyClicks(&e, QStringLiteral("12a,5.678"));
    EXPECT_EQ(e.text(), QStringLiteral("125.67")); // letters, commas and a third decimal refused
    EXPECT_EQ(e.value(), Money::parse(u"125.67"));
    e.clear();
    // An empty field gives Money(), a zero value, not an empty optional.
    EXPECT_EQ(e.value(), Money());                     // empty reads as 0
    e.setText(QStringLiteral("99999999999999999999")); // past the validator: parse refuses, no garbage
    // When the text cannot be parsed, value() returns an empty optional rather than a number.
    EXPECT_FALSE(e.value().has_value());
    e.setDecimals(4);
    // After setDecimals(4), setValue pads 1.5 to four decimals.
    e.setValue(*Money::parse(u"1.5"));
    EXPECT_EQ(e.text(), QStringLiteral("1.5000"));
}

TEST(SmallWindows, InfosAndProgress)
{
    TfrmInfos infos;
    EXPECT_EQ(infos.windowTitle(), QStringLiteral("Informations"));
    EXPECT_EQ(infos.lInfos()->text(), QStringLiteral("Création des bases de données ..."));
    // The bar is hidden before the window is shown. The expected height of 135 is for this state.
    infos.pBar()->hide();
    infos.show();
    EXPECT_EQ(infos.height(), 135);
    EXPECT_EQ(infos.pBar()->value(), 0);
    infos.hide();
    // Hiding the window removes the wait cursor that showing it set.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    {
        // freed while still shown, as a caller leaving by an exception does
        TfrmInfos shown;
        shown.show();
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    // Destroying a window that is still shown must also remove its override cursor, so none is
    // left behind.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    TfrmProgress progress;
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("Progression"));
    EXPECT_TRUE(progress.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(progress.myGauge()->objectName(), QStringLiteral("MyGauge"));
}

TEST(Commands, AButtonIsWiredByItsNameAndAMisspeltNameIsReported)
{
    QWidget w;
    w.setObjectName(QStringLiteral("frmTest"));
    auto *ok = new QPushButton(QStringLiteral("OK"), &w);
    ok->setObjectName(QStringLiteral("btnOk"));
    int clicks = 0;
    // Returns true only when a button with exactly this name is found, and connects the handler to
    // its click.
    EXPECT_TRUE(WireButton(w, QStringLiteral("btnOk"), [&] { ++clicks; }));
    EXPECT_FALSE(WireButton(w, QStringLiteral("btnOK"), [&] { clicks += 100; })); // names are exact
    EXPECT_FALSE(WireButton(w, QStringLiteral("btnValider"), [&] { clicks += 100; }));
    ok->click();
    // Only the handler for btnOk ran, and only once. The two failed calls connected nothing.
    EXPECT_EQ(clicks, 1);
}
