// The calendar and the time picker: their month moves, keys and clicks on the
// real windows, the one call that returns a choice or nothing, and the
// scripted answers other windows' tests rely on.
#include "platform/server_clock.h"
#include "takings/calendar.h"
#include "takings/get_time.h"
#include "takings/picker_windows.h"
#include "takings/pickers.h"

#include "fixtures/scripted_pickers.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Parses a test date with the field parser and dereferences the result, so it is only called with
// texts that parse.
QDate day(const char *text)
{
    return *DateOfField(QString::fromUtf8(text));
}

// Acts on the next modal window once it is up.
void WhenModal(std::function<void(QWidget &)> action, int triesLeft = 400)
{
    QTimer::singleShot(5, [=] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) {
            if (triesLeft > 0)
                WhenModal(action, triesLeft - 1);
            return;
        }
        action(*w);
    });
}

// Keeps whatever pickers were installed.
class PickerSeam : public ::testing::Test {
protected:
    ~PickerSeam() override
    {
        SetDatePicker(std::move(date_));
        SetTimePicker(std::move(time_));
    }
    DatePicker date_ = SetDatePicker({});
    TimePicker time_ = SetTimePicker({});
};

} // namespace

// The day is kept when the new month has it, otherwise it becomes the month's last day: 31/01 plus
// one month gives 28/02, or 29/02 in a leap year.
TEST(Calendar, MonthMovesKeepTheDayOrTakeTheMonthsLast)
{
    const struct {
        const char *from;
        int months;
        const char *to;
    } cases[] = {
        {"15/12/2026", 1, "15/01/2027"},  // into the next year
        {"15/01/2027", -1, "15/12/2026"}, // and back
        {"31/01/2027", 1, "28/02/2027"},  // a day February lacks
        {"31/01/2028", 1, "29/02/2028"},  // in a leap year
        {"31/03/2027", -1, "28/02/2027"}, {"30/04/2026", 1, "30/05/2026"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.months > 0 ? " +1" : " -1"));
        EXPECT_EQ(MoveMonth(day(c.from), c.months), day(c.to));
        // The dialog's month buttons must agree with MoveMonth and turn the calendar page along
        // with the date.
        TfrmCalendar dlg(day(c.from));
        dlg.findChild<QPushButton *>(c.months > 0 ? QStringLiteral("btnNextMonth") : QStringLiteral("btnPrevMonth"))
            ->click();
        EXPECT_EQ(dlg.date(), day(c.to));
        EXPECT_EQ(dlg.calendar()->monthShown(), day(c.to).month()); // the page follows the day
    }
}

// Cancel rejects; OK accepts the start date unchanged; a double click on a day accepts that day.
TEST(Calendar, OkOrDoubleClickChoosesCancelChoosesNothing)
{
    TfrmCalendar dlg(day("15/03/2026"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Calendrier"));
    dlg.show();
    dlg.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);

    dlg.show();
    dlg.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.date(), day("15/03/2026"));

    // a double click on the 20th
    TfrmCalendar twice(day("15/03/2026"));
    twice.show();
    auto *view = twice.calendar()->findChild<QTableView *>();
    ASSERT_NE(view, nullptr);
    QModelIndex twentieth;
    for (int r = 0; r < view->model()->rowCount() && !twentieth.isValid(); ++r)
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (view->model()->index(r, c).data().toString() == u"20")
                twentieth = view->model()->index(r, c);
    ASSERT_TRUE(twentieth.isValid());
    const QPoint at = view->visualRect(twentieth).center();
    // A single click first selects the day, then the double click on the same point accepts the
    // dialog with it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(twice.result(), QDialog::Accepted);
    EXPECT_EQ(twice.date(), day("20/03/2026"));
}

// Each case starts the time dialog on a time, plays a string of actions, one letter each (arrow
// keys U D L R, left or right clicks h H m M on the labels, the four buttons + - * /), then checks
// the text, the selected part and acceptance with Return.
TEST(TimePicker, KeysAndClicks)
{
    const struct {
        const char *start; // "" when the field holds no valid time
        const char *actions;
        const char *text;
        TimeChoice::Part selected;
    } cases[] = {
        {"23:10", "U", "00:10", TimeChoice::Part::Hours},    // hours wrap up
        {"00:10", "D", "23:10", TimeChoice::Part::Hours},    // and down
        {"07:00", "RD", "07:59", TimeChoice::Part::Minutes}, // minutes wrap, hours kept
        {"07:59", "LU", "07:00", TimeChoice::Part::Minutes}, // Left selects the other part too
        {"10:30", "RRU", "11:30", TimeChoice::Part::Hours},  // and back
        {"", "", "08:00", TimeChoice::Part::Hours},          // no valid time: 08:00, hours selected
        {"10:30", "m", "10:31", TimeChoice::Part::Minutes},  // left click on the minutes: +1, selected
        {"10:30", "RH", "09:30", TimeChoice::Part::Hours},   // right click on the hours: -1, selected
        {"10:00", "M", "10:59", TimeChoice::Part::Minutes},
        {"23:30", "h", "00:30", TimeChoice::Part::Hours},
        {"12:00", "+-*/", "12:00", TimeChoice::Part::Minutes}, // the four buttons
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.actions);
        // An empty or invalid start becomes a null QTime, which the dialog turns into 08:00 with
        // the hours selected.
        TfrmGetTime dlg(TimeOfField(QString::fromUtf8(c.start)).value_or(QTime()));
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Heure"));
        dlg.show();
        for (const char *a = c.actions; *a; ++a) {
            auto button = [&](const char *name) { dlg.findChild<QPushButton *>(QString::fromUtf8(name))->click(); };
            switch (*a) {
            case 'U':
                QTest::keyClick(&dlg, Qt::Key_Up);
                break;
            case 'D':
                QTest::keyClick(&dlg, Qt::Key_Down);
                break;
            case 'L':
                QTest::keyClick(&dlg, Qt::Key_Left);
                break;
            case 'R':
                QTest::keyClick(&dlg, Qt::Key_Right);
                break;
            case 'h':
                QTest::mouseClick(dlg.hoursLabel(), Qt::LeftButton);
                break;
            case 'H':
                QTest::mouseClick(dlg.hoursLabel(), Qt::RightButton);
                break;
            case 'm':
                QTest::mouseClick(dlg.minutesLabel(), Qt::LeftButton);
                break;
            case 'M':
                QTest::mouseClick(dlg.minutesLabel(), Qt::RightButton);
                break;
            case '+':
                button("btnHeurePlus");
                break;
            case '-':
                button("btnHeureMoins");
                break;
            case '*':
                button("btnMinutePlus");
                break;
            case '/':
                button("btnMinuteMoins");
                break;
            }
        }
        EXPECT_EQ(dlg.text(), QString::fromUtf8(c.text));
        EXPECT_EQ(dlg.hoursLabel()->text() + u':' + dlg.minutesLabel()->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(dlg.choice().selected(), c.selected);
        const bool hours = c.selected == TimeChoice::Part::Hours;
        EXPECT_EQ(dlg.hoursLabel()->isSelected(), hours);
        EXPECT_EQ(dlg.minutesLabel()->isSelected(), !hours);
        QTest::keyClick(&dlg, Qt::Key_Return);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
}

// Only hours and minutes are edited, so the start's seconds survive an hour change: 14:25:37 minus
// one hour is 13:25:37.
TEST(TimePicker, KeepsTheStartsSecondsAndEscChoosesNothing)
{
    TfrmGetTime dlg(QTime(14, 25, 37));
    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Down);
    EXPECT_EQ(dlg.time(), QTime(13, 25, 37));
    EXPECT_EQ(dlg.text(), QStringLiteral("13:25"));
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);

    // the selected part blinks, the other never
    TfrmGetTime blink(QTime(9, 0));
    blink.show();
    int changes = 0;
    bool hidden = blink.hoursLabel()->blinkHidden();
    for (int i = 0; i < 30; ++i) {
        QTest::qWait(50);
        changes += blink.hoursLabel()->blinkHidden() != hidden;
        hidden = blink.hoursLabel()->blinkHidden();
        EXPECT_FALSE(blink.minutesLabel()->blinkHidden());
    }
    EXPECT_GE(changes, 2);
}

TEST_F(PickerSeam, TheRealWindowsAnswerOnceInstalled)
{
    // With no picker installed both calls answer nothing at once, without opening a window.
    EXPECT_EQ(PickDate(day("01/03/2026")), std::nullopt); // nothing installed: nothing chosen
    EXPECT_EQ(PickTime(QTime(10, 0)), std::nullopt);

    ServerClock clock;
    clock.start(QDateTime(day("15/12/2026"), QTime(9, 0)));
    // The windowed pickers take their today from this clock, started at 15/12 9:00.
    InstallWindowedPickers(clock);

    QDate opened;
    WhenModal([&](QWidget &w) {
        auto *cal = qobject_cast<TfrmCalendar *>(&w);
        ASSERT_NE(cal, nullptr);
        opened = cal->date();
        cal->findChild<QPushButton *>(QStringLiteral("btnNextMonth"))->click();
        cal->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    });
    // Without a date the calendar opens on the clock's 15/12; one month on gives 15/01 of the next
    // year.
    EXPECT_EQ(PickDate(QDate()), day("15/01/2027")); // no date: today of the server's clock
    EXPECT_EQ(opened, day("15/12/2026"));

    WhenModal([](QWidget &w) { QTest::keyClick(&w, Qt::Key_Escape); });
    EXPECT_EQ(PickDate(day("01/03/2026")), std::nullopt);

    WhenModal([](QWidget &w) {
        ASSERT_NE(qobject_cast<TfrmGetTime *>(&w), nullptr);
        QTest::keyClick(&w, Qt::Key_Up);
        QTest::keyClick(&w, Qt::Key_Return);
    });
    // A null time opens on 08:00, and one Up gives the 09:00 returned.
    EXPECT_EQ(PickTime(QTime()), QTime(9, 0)); // no time: 08:00

    WhenModal([](QWidget &w) { QTest::keyClick(&w, Qt::Key_Escape); });
    EXPECT_EQ(PickTime(QTime(10, 0)), std::nullopt);
}

// Scripted answers are used in the order given, a nothing counting as an answer; once they run out
// every call answers nothing, and the start of every call, valid or not, is recorded.
TEST_F(PickerSeam, ScriptedAnswersInOrderThenNothing)
{
    ScriptedPickers pickers;
    pickers.answerDate(day("01/03/2026"));
    pickers.answerDate(std::nullopt);
    pickers.answerTime(QTime(6, 0));
    EXPECT_EQ(PickDate(day("14/03/2026")), day("01/03/2026"));
    EXPECT_EQ(PickDate(QDate()), std::nullopt);
    EXPECT_EQ(PickDate(QDate()), std::nullopt); // ran out: cancelled
    EXPECT_EQ(PickTime(QTime(22, 0)), QTime(6, 0));
    EXPECT_EQ(PickTime(QTime()), std::nullopt);
    EXPECT_EQ(pickers.dateStarts, (std::vector<QDate>{day("14/03/2026"), QDate(), QDate()}));
    EXPECT_EQ(pickers.timeStarts, (std::vector<QTime>{QTime(22, 0), QTime()}));
}

TEST(PickerFields, DatesAndTimesAsTyped)
{
    // Blanks around the date are trimmed and days and months may have one digit; an empty text,
    // day 32, 29/02 of a year that is not a leap year, dashes and letters all give nothing.
    EXPECT_EQ(DateOfField(QStringLiteral(" 01/03/2026 ")), day("01/03/2026"));
    EXPECT_EQ(DateOfField(QStringLiteral("1/3/2026")), day("01/03/2026"));
    for (const char *bad : {"", "32/01/2026", "29/02/2026", "01-03-2026", "aa/bb/cccc"})
        EXPECT_EQ(DateOfField(QString::fromUtf8(bad)), std::nullopt) << bad;
    EXPECT_EQ(TimeOfField(QStringLiteral("23:59")), QTime(23, 59));
    // Times may carry seconds; hours past 23, minutes past 59 and an h separator are refused, and
    // TimeText drops the seconds.
    EXPECT_EQ(TimeOfField(QStringLiteral("05:59:59")), QTime(5, 59, 59));
    for (const char *bad : {"", "  :  ", "25:00", "12:60", "12h30"})
        EXPECT_EQ(TimeOfField(QString::fromUtf8(bad)), std::nullopt) << bad;
    EXPECT_EQ(DateText(day("01/03/2026")), QStringLiteral("01/03/2026"));
    EXPECT_EQ(TimeText(QTime(7, 5, 30)), QStringLiteral("07:05"));
}
