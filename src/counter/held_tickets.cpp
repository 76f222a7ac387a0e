/*
 * Converts ticket lines to and from fixed 264-byte little-endian records, and keeps the
 * held-ticket files in step with HeldTickets' in-memory state. hold writes the ticket through
 * writeTicket and only then records its number in list_ and its designations in exact_. recall
 * first reads the held file through readTicket. If the current ticket has lines, it writes that
 * ticket aside. Only then does it update exact_, list_, cursor_ and current_, and it deletes the
 * recalled file last. reason_ keeps the text of the last file error for message.
 */
#include "counter/held_tickets.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <cstring>

namespace {

// Windows-1252 between 0x80 and 0x9F; 0 where the code page has no character
// (those bytes stand for the control character of the same value).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Code points below 0x80 and from 0xA0 to 0xFF are the same byte in Windows-1252. Other points are
// looked up in the 0x80–0x9F table, and a 0 slot maps the control character of that value to
// itself, so U+0081 becomes byte 0x81. Anything else, such as U+4E00, becomes '?'.
char encodeCodePoint(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == 0 ? c == char32_t(0x80 + i) : c == kCp1252High[i])
            return char(0x80 + i);
    }
    return '?';
}

// Writes in little-endian order whatever the host order. offset + sizeof(T) must stay inside the
// record, which the fixed buffer and the constant offsets ensure.
template <class T> void put(QByteArray &rec, int offset, T value)
{
    qToLittleEndian<T>(value, rec.data() + offset);
}
// DecodeHeldLine checks the record size before any call, so every read stays inside the 264 bytes.
template <class T> T get(const QByteArray &rec, int offset)
{
    return qFromLittleEndian<T>(rec.constData() + offset);
}

// The designation as it is held: at most 200 characters.
QString heldDesignation(const QString &text)
{
    // The limit counts characters, not UTF-16 units. A surrogate pair is copied whole and counts
    // once, so 199 letters followed by an emoji keep all 200 characters (201 units). ToWindows1252
    // then turns the pair into one '?' byte, so the byte length also stays at 200 or less.
    QString out;
    int n = 0;
    for (auto it = text.cbegin(); it != text.cend() && n < kHeldDesignationMax; ++it, ++n) {
        out += *it;
        if (it->isHighSurrogate() && it + 1 != text.cend())
            out += *++it;
    }
    return out;
}

// Trimmed text within the int16 range gives its value, and anything else gives 0. For example, " 3
// " gives 3, while "70000" and "" give 0.
std::int16_t flagOf(const QString &cell)
{
    bool ok = false;
    const int v = cell.trimmed().toInt(&ok);
    return ok && v >= -32768 && v <= 32767 ? std::int16_t(v) : std::int16_t(0);
}

} // namespace

// toUcs4 merges surrogate pairs, so each character yields exactly one byte and the byte count
// equals the character count.
QByteArray ToWindows1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4())
        out += encodeCodePoint(c);
    return out;
}

// Each byte gives one QChar. Table holes and bytes outside 0x80–0x9F keep their own value as code
// point, so every one of the 256 bytes decodes.
QString FromWindows1252(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        if (u >= 0x80 && u <= 0x9F && kCp1252High[u - 0x80] != 0)
            out += QChar(kCp1252High[u - 0x80]);
        else
            out += QChar(char16_t(u));
    }
    return out;
}

QByteArray EncodeHeldLine(const TicketLine &line)
{
    // The layout is: int32 article id at 0, int16 number at 4, designation length byte at 27, and
    // designation bytes from 28. The raw int64 unit price, quantity and purchase price sit at 232,
    // 240 and 248, the promo flag at 256 and the int16 flag at 258. All other bytes stay zero.
    QByteArray rec(kHeldRecordSize, '\0');
    put<std::int32_t>(rec, 0, std::int32_t(line.idArt));
    put<std::int16_t>(rec, 4, std::int16_t(line.number));
    const QByteArray desig = ToWindows1252(heldDesignation(line.designation));
    // One byte is enough for the length, because the designation is at most 200 characters of one
    // byte each.
    rec[27] = char(static_cast<unsigned char>(desig.size()));
    std::memcpy(rec.data() + 28, desig.constData(), std::size_t(desig.size()));
    put<std::int64_t>(rec, 232, line.unitPrice.raw());
    put<std::int64_t>(rec, 240, line.quantity.raw());
    put<std::int64_t>(rec, 248, line.purchasePrice.raw());
    put<std::int16_t>(rec, 256, std::int16_t(line.promo ? 1 : 0));
    put<std::int16_t>(rec, 258, flagOf(line.notFidel));
    return rec;
}

std::optional<TicketLine> DecodeHeldLine(const QByteArray &record)
{
    // The size check and the 200 limit keep mid(28, len) inside the designation area. The total is
    // not stored, so recomputeTotal rebuilds it. An overflow there makes the record unreadable
    // instead of giving a wrong line.
    if (record.size() != kHeldRecordSize)
        return std::nullopt;
    const int len = static_cast<unsigned char>(record[27]);
    if (len > kHeldDesignationMax)
        return std::nullopt;
    TicketLine l;
    l.idArt = get<std::int32_t>(record, 0);
    l.number = get<std::int16_t>(record, 4);
    l.designation = FromWindows1252(record.mid(28, len));
    l.unitPrice = Money::fromRaw(get<std::int64_t>(record, 232));
    l.quantity = Money::fromRaw(get<std::int64_t>(record, 240));
    l.purchasePrice = Money::fromRaw(get<std::int64_t>(record, 248));
    l.promo = get<std::int16_t>(record, 256) != 0;
    // The flag comes back as the decimal text of the stored int16. A cell that held no number
    // comes back as "0".
    l.notFidel = QString::number(get<std::int16_t>(record, 258));
    try {
        l.recomputeTotal();
    } catch (const MoneyOverflow &) {
        return std::nullopt;
    }
    return l;
}

HeldTickets::HeldTickets(QString folder) : folder_(std::move(folder))
{
    // A single trailing slash lets filePath concatenate, so "C:/att" gives "C:/att/Ticket_3.tlo".
    // An empty folder stays empty, which makes the paths relative to the working directory.
    if (!folder_.isEmpty() && !folder_.endsWith(u'/'))
        folder_ += u'/';
}

QString HeldTickets::filePath(int number) const
{
    return folder_ + QStringLiteral("Ticket_%1.tlo").arg(number);
}

// Scans upward from 1. Only count() numbers can be taken, so it returns no later than count() + 1.
// For example, with 1, 2 and 4 held it returns 3.
int HeldTickets::lowestFreeNumber() const
{
    for (int n = 1;; ++n)
        if (!isHeld(n))
            return n;
}

// Deletes each held file, then resets the list, the kept designations and the cursor. current_ is
// left as it is.
void HeldTickets::forgetAll()
{
    for (const QString &n : std::as_const(list_))
        QFile::remove(filePath(n.toInt()));
    list_.clear();
    exact_.clear();
    cursor_ = -1;
}

// The file outcomes append reason_ after "\r", as set by the last writeTicket or readTicket.
QString HeldTickets::message(Outcome o) const
{
    switch (o) {
    case Outcome::EmptyTicket:
        return QStringLiteral("Le ticket ne contient aucun article !");
    case Outcome::Full:
        return QStringLiteral("La file d'attente a atteint son maximum  !");
    case Outcome::AlreadyHeld:
        return QStringLiteral("Le ticket est déjà en attente !");
    case Outcome::WriteFailed:
        return QStringLiteral("Le ticket n'a pas pu être mis en attente !\r") + reason_;
    case Outcome::ReadFailed:
    case Outcome::FileMissing:
        return QStringLiteral("Le ticket en attente n'a pas pu être relu !\r") + reason_;
    case Outcome::Done:
    case Outcome::NothingHeld:
        break;
    }
    return {};
}

// The ticket is encoded fully in memory, then written through QSaveFile, whose commit replaces the
// target only after the whole write. On any failure the earlier file stays as it was and
// errorString goes to reason_. The result of mkpath is not checked; a missing folder shows up as
// an open failure.
bool HeldTickets::writeTicket(int number, const Ticket &ticket)
{
    QByteArray bytes;
    bytes.reserve(ticket.lineCount() * kHeldRecordSize);
    for (const TicketLine &l : ticket.lines())
        bytes += EncodeHeldLine(l);
    QDir().mkpath(folder_);
    QSaveFile f(filePath(number));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        reason_ = f.errorString();
        return false;
    }
    return true;
}

// A missing file is not a failure. It returns true with *missing set and reason_ filled, so recall
// goes on with zero lines and reports FileMissing. A size that is not a multiple of 264, or any
// record that will not decode, fails the whole read.
bool HeldTickets::readTicket(int number, std::vector<TicketLine> *lines, bool *missing)
{
    *missing = false;
    QFile f(filePath(number));
    if (!f.exists()) {
        *missing = true;
        reason_ = QStringLiteral("Le fichier %1 est introuvable.").arg(QDir::toNativeSeparators(f.fileName()));
        return true;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        reason_ = f.errorString();
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        reason_ = f.errorString();
        return false;
    }
    if (bytes.size() % kHeldRecordSize != 0) {
        reason_ = QStringLiteral("Le fichier %1 est tronqué.").arg(QDir::toNativeSeparators(f.fileName()));
        return false;
    }
    const QStringList exact = exact_.value(number);
    for (qsizetype at = 0; at < bytes.size(); at += kHeldRecordSize) {
        const QByteArray rec = bytes.mid(at, kHeldRecordSize);
        std::optional<TicketLine> l = DecodeHeldLine(rec);
        if (!l) {
            reason_ = QStringLiteral("Le fichier %1 est endommagé.").arg(QDir::toNativeSeparators(f.fileName()));
            return false;
        }
        // The typed text replaces the decoded text only when the record's designation bytes equal
        // that text re-encoded. A file changed since, or a row beyond the kept list, keeps the
        // decoded designation.
        const qsizetype i = qsizetype(lines->size());
        // the text typed comes back when the file holds what it gave
        if (i < exact.size() && rec.mid(28, static_cast<unsigned char>(rec[27])) == ToWindows1252(exact[i]))
            l->designation = exact[i];
        lines->push_back(std::move(*l));
    }
    return true;
}

// Checks run in order: empty ticket, 50 held, current number already held, then the write. Nothing
// in memory changes until the write succeeds. The kept designations are cut exactly as in the
// file, so the comparison in readTicket can match.
HeldTickets::Outcome HeldTickets::hold(Ticket &ticket)
{
    if (ticket.isEmpty())
        return Outcome::EmptyTicket;
    if (count() >= kHeldLimit)
        return Outcome::Full;
    if (isHeld(current_))
        return Outcome::AlreadyHeld;
    if (!writeTicket(current_, ticket))
        return Outcome::WriteFailed;
    QStringList exact;
    for (const TicketLine &l : ticket.lines())
        exact << heldDesignation(l.designation);
    exact_.insert(current_, exact);
    list_ << QString::number(current_);
    ticket.clear();
    // The new number is taken after the current one joined list_, so it cannot be handed out
    // again.
    takeNewNumber();
    return Outcome::Done;
}

// Goes one index before the last recall. From a cursor of 0 or -1 it wraps to the newest entry:
// with 5 held, cursor 2 gives index 1 and cursor 0 gives index 4. recallNext always takes index 0,
// the oldest.
HeldTickets::Outcome HeldTickets::recallPrevious(Ticket &ticket)
{
    const int c = cursor_ - 1;
    return recall(ticket, c < 0 ? count() - 1 : c);
}

HeldTickets::Outcome HeldTickets::recallNext(Ticket &ticket)
{
    return recall(ticket, 0);
}

HeldTickets::Outcome HeldTickets::recall(Ticket &ticket, int newCursor)
{
    // An empty list or an out-of-range index returns NothingHeld with nothing changed. The read
    // and the write of the current ticket both come before any state change.
    if (list_.isEmpty() || newCursor < 0 || newCursor >= count())
        return Outcome::NothingHeld;
    const int taken = list_.at(newCursor).toInt();
    std::vector<TicketLine> lines;
    bool missing = false;
    if (!readTicket(taken, &lines, &missing))
        return Outcome::ReadFailed;
    const bool holdCurrent = !ticket.isEmpty();
    // the taken number leaves the list first, so a full list still allows a recall
    if (holdCurrent && !writeTicket(current_, ticket))
        return Outcome::WriteFailed;

    // The recalled number becomes current_, so the ticket keeps its number. A ticket put aside
    // joins list_ as newest, and cursor_ keeps the index for the next recallPrevious.
    const QString recalledPath = filePath(taken);
    exact_.remove(taken);
    list_.removeAt(newCursor);
    cursor_ = newCursor;
    if (holdCurrent) {
        QStringList exact;
        for (const TicketLine &l : ticket.lines())
            exact << heldDesignation(l.designation);
        exact_.insert(current_, exact);
        list_ << QString::number(current_);
    }
    current_ = taken;
    // The file is removed only once the state is updated; the result of the removal is not
    // checked.
    QFile::remove(recalledPath);
    ticket.clear();
    // rows 1, 2, 3 ... in file order; the ticket's own order is the same
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const int number = it->number;
        ticket.addOnTop(std::move(*it));
        ticket.line(0).number = number;
    }
    ticket.select(ticket.lineCount() - 1);
    return missing ? Outcome::FileMissing : Outcome::Done;
}
