#pragma once
// Tickets put aside at the till: the list of held numbers, the cursor of the
// previous-ticket command, the current ticket number and the files of the
// held-ticket folder ("Ticket_" + number + ".tlo", records of 264 bytes).
//
// Hold and recall change nothing (ticket, list, cursor, number, files) unless
// every file step succeeded, so a held ticket is never lost. The files carry
// designations in Windows-1252; the exact text of every held line is also
// kept here, for the run, so that a designation the code page cannot carry
// (Arabic) comes back intact.

#include "counter/ticket.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

inline constexpr int kHeldRecordSize = 264;
inline constexpr int kHeldDesignationMax = 200;
inline constexpr int kHeldLimit = 50;

// One line as a record of the held-ticket file.
QByteArray EncodeHeldLine(const TicketLine &line);
// The line of a record (the total recomputed); nothing when the record is
// not 264 bytes or its designation length is over 200.
std::optional<TicketLine> DecodeHeldLine(const QByteArray &record);
// Windows-1252, "?" for what the code page cannot carry.
QByteArray ToWindows1252(const QString &text);
QString FromWindows1252(const QByteArray &bytes);

class HeldTickets {
public:
    explicit HeldTickets(QString folder);

    enum class Outcome {
        Done,
        EmptyTicket, // "Le ticket ne contient aucun article !"
        Full,        // 50 held
        AlreadyHeld,
        WriteFailed, // reason() tells why
        ReadFailed,
        NothingHeld,
        FileMissing, // recalled all the same, as an empty ticket
    };
    // The message for an outcome other than Done ("" for Done and NothingHeld).
    QString message(Outcome o) const;
    const QString &reason() const { return reason_; }

    // Puts `ticket` aside under the current number, clears it and takes the
    // smallest free number.
    Outcome hold(Ticket &ticket);
    // The previous-ticket and next-ticket commands: the current ticket goes
    // aside when it has lines, the held one comes back into `ticket` with its
    // last row selected.
    Outcome recallPrevious(Ticket &ticket);
    Outcome recallNext(Ticket &ticket);

    // After a confirmed payment or a forced close: the smallest free number.
    void takeNewNumber() { current_ = lowestFreeNumber(); }
    // The files were emptied with the folder (vendor change): nothing is held.
    void forgetAll();

    int current() const { return current_; }
    const QStringList &list() const { return list_; } // oldest first
    int count() const { return int(list_.size()); }
    int cursor() const { return cursor_; }
    bool isHeld(int number) const { return list_.contains(QString::number(number)); }
    int lowestFreeNumber() const;
    QString filePath(int number) const;
    const QString &folder() const { return folder_; }

private:
    Outcome recall(Ticket &ticket, int newCursor);
    bool writeTicket(int number, const Ticket &ticket);
    bool readTicket(int number, std::vector<TicketLine> *lines, bool *missing);

    QString folder_;
    QStringList list_;
    int cursor_ = -1;
    int current_ = 1;
    QHash<int, QStringList> exact_; // designations as typed, by held number
    QString reason_;
};
