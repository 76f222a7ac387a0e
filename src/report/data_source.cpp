/*
 * Turns report field values into printed text or amounts, and keeps an in-memory table of rows
 * looked up by field name. ReportValueText dispatches on the variant's held type through a
 * visitor, and ReportValueMoney converts the numeric types. TableDataSource pads each row to the
 * field count, so value() can index a row by a field's position.
 */
#include "report/data_source.h"

#include "global/regional.h"
#include "report/display_mask.h"

QString ReportValueText(const ReportValue &value, const QString &mask)
{
    struct Visitor {
        const QString &mask;
        QString operator()(std::monostate) const { return {}; }
        QString operator()(const QString &s) const
        {
            // Only trailing whitespace is removed and leading blanks stay, so "  ab  " prints "
            // ab".
            qsizetype end = s.size();
            while (end > 0 && s[end - 1].isSpace())
                --end;
            return s.left(end);
        }
        QString operator()(qint64 v) const
        {
            // With a mask, the integer is read as Money units and goes through the mask like an
            // amount.
            return mask.isEmpty() ? QString::number(v) : FormatDisplayMask(Money::fromUnits(v), mask);
        }
        QString operator()(Money m) const { return FormatDisplayMask(m, mask); }
        QString operator()(const QDate &d) const { return d.isValid() ? FormatDate(d) : QString(); }
        QString operator()(const QTime &t) const { return t.isValid() ? FormatTime(t) : QString(); }
        QString operator()(const QDateTime &dt) const
        {
            return dt.isValid() ? FormatDate(dt.date()) + u' ' + FormatTime(dt.time()) : QString();
        }
    };
    return std::visit(Visitor{mask}, value);
}

Money ReportValueMoney(const ReportValue &value)
{
    if (const auto *m = std::get_if<Money>(&value))
        return *m;
    if (const auto *i = std::get_if<qint64>(&value))
        return Money::fromUnits(*i);
    if (const auto *s = std::get_if<QString>(&value))
        return Money::parseOr(QStringView(*s).trimmed(), Money());
    return Money();
}

void TableDataSource::addRow(std::vector<ReportValue> row)
{
    // Short rows get NULL (monostate) values and extra values are dropped.
    row.resize(static_cast<size_t>(fields_.size()));
    rows_.push_back(std::move(row));
}

ReportValue TableDataSource::value(int row, const QString &field) const
{
    if (row < 0 || row >= rowCount())
        return {};
    // If field names repeat, the first case-insensitive match wins.
    for (qsizetype i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(field, Qt::CaseInsensitive) == 0)
            return rows_[static_cast<size_t>(row)][static_cast<size_t>(i)];
    return {};
}
