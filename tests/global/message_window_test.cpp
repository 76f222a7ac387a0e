#include "global/error.h"
#include "global/messages.h"

#include "fixtures/scripted_responder.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

TEST(MessageWindow, DefaultAndEscapeButtons)
{
    struct Case {
        MsgButtons buttons;
        const char *defaultName;
        const char *escapeName;
        int escapeResult;
    };
    // Retry with Abort has no Escape button at all, yet Escape still returns mrCancel.
    const Case cases[] = {
        {mbYesNo, "Yes", "No", mrNo},
        {mbOKOnly, "OK", "OK", mrOk},
        {mbYesNoCancel, "Yes", "Cancel", mrCancel},
        {mbRetry | mbAbort, "Retry", nullptr, mrCancel},
    };
    for (const Case &c : cases) {
        TfrmError w(QStringLiteral("Question ?"), mkConfirmation, c.buttons);
        ASSERT_NE(w.defaultButton(), nullptr);
        EXPECT_EQ(w.defaultButton()->objectName(), QString::fromUtf8(c.defaultName));
        if (c.escapeName) {
            EXPECT_EQ(w.escapeButton()->objectName(), QString::fromUtf8(c.escapeName));
        }
        // The zero-delay timer fires only once exec() has started its event loop. A key sent
        // before exec() would arrive with no loop running, and exec() would never return.
        QTimer::singleShot(0, &w, [&w] { QTest::keyClick(&w, Qt::Key_Escape); });
        EXPECT_EQ(w.exec(), c.escapeResult);
        // the title bar's close button answers as Escape does
        TfrmError closed(QStringLiteral("Question ?"), mkConfirmation, c.buttons);
        // close() goes through the same path as the title-bar button, so the result must match the
        // Escape result.
        QTimer::singleShot(0, &closed, [&closed] { closed.close(); });
        EXPECT_EQ(closed.exec(), c.escapeResult) << c.defaultName;
    }
}

TEST(MessageWindow, SizeFollowsText)
{
    TfrmError one(QStringLiteral("Une ligne"), mkInformation, mbOKOnly);
    EXPECT_EQ(one.height(), 165);
    EXPECT_EQ(one.width(), 524);
    QString longText;
    for (int i = 0; i < 40; ++i)
        longText += QStringLiteral("Une phrase assez longue pour passer à la ligne. ");
    TfrmError big(longText, mkInformation, mbOKOnly);
    EXPECT_GT(big.height(), 300);
    // The label tracks the grown window height with a fixed offset, so long text widens nothing
    // and only stretches the window downwards.
    EXPECT_EQ(big.label()->height(), big.height() - 102 + 18);

    // buttons appear in table order, centred, below the text
    TfrmError three(QStringLiteral("?"), mkConfirmation, mbYesNoCancel);
    auto *yes = three.findChild<QPushButton *>(QStringLiteral("Yes"));
    auto *no = three.findChild<QPushButton *>(QStringLiteral("No"));
    auto *cancel = three.findChild<QPushButton *>(QStringLiteral("Cancel"));
    ASSERT_TRUE(yes && no && cancel);
    EXPECT_LT(yes->x(), no->x());
    EXPECT_LT(no->x(), cancel->x());
    EXPECT_EQ(yes->text(), QStringLiteral("&Oui"));
    EXPECT_EQ(yes->y(), three.height() - 70);
    // Centring check: the gap left of the first button equals the gap right of the last one within
    // one pixel, measured across a width of 524.
    EXPECT_NEAR(yes->x(), 524 - (cancel->x() + cancel->width()), 1);
    EXPECT_EQ(three.windowTitle(), QStringLiteral("Confirmation"));
}

TEST(MessageWindow, ClickReturnsResultAndCarriageReturnBreaksLines)
{
    TfrmError w(QStringLiteral("Ligne 1\rLigne 2"), mkWarning, mbYesNo);
    // A carriage return in the message becomes a line feed in the label.
    EXPECT_EQ(w.label()->text(), QStringLiteral("Ligne 1\nLigne 2"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Avertissement"));
    QTimer::singleShot(0, &w, [&w] { w.findChild<QPushButton *>(QStringLiteral("Yes"))->click(); });
    EXPECT_EQ(w.exec(), mrYes);
}

TEST(MessageWindow, ScriptedResponderRecordsAndAnswers)
{
    ScriptedResponder r;
    r.answer(mrNo);
    EXPECT_EQ(ShowMessageWindow(QStringLiteral("Continuer ?"), mkConfirmation, mbYesNo), mrNo);
    // Once the queued answer is used, the responder returns the default button's result, which is
    // Yes for mbYesNo.
    EXPECT_EQ(ShowMessageWindow(QStringLiteral("Encore ?"), mkConfirmation, mbYesNo), mrYes); // default once the script is used up
    ShowInformation(QStringLiteral("Fait"));
    ASSERT_EQ(r.messages().size(), 3u);
    EXPECT_EQ(r.messages()[2].kind, mkInformation);
    EXPECT_EQ(r.messages()[2].buttons, mbOKOnly);
    EXPECT_THROW(DenyWrite(), SilentAbort);
    EXPECT_TRUE(r.saw(QStringLiteral("Alerte de sécurité : Ecriture non autorisée !")));
}
