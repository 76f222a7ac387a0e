#pragma once
// The rows a report prints: one detail band per row, values by field name.

#include "global/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <variant>
#include <vector>

// A field value: NULL, text, integer, exact amount, date, time or timestamp.
using ReportValue = std::variant<std::monostate, QString, qint64, Money, QDate, QTime, QDateTime>;

// Text of a value as a data field prints it: numbers through the display
// mask (see display_mask.h), or their shortest exact text without one; text
// without its trailing blanks (CHAR columns); dates "DD/MM/YYYY", times
// "HH:MM:SS"; NULL prints nothing.
QString ReportValueText(const ReportValue &value, const QString &mask = {});
// Numeric value (integers and amounts; a numeric text converts); else 0.
Money ReportValueMoney(const ReportValue &value);

class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;
    virtual int rowCount() const = 0;
    // An unknown field gives NULL.
    virtual ReportValue value(int row, const QString &field) const = 0;
};

// Rows held in memory; field names compare case-insensitively.
class TableDataSource : public ReportDataSource {
public:
    TableDataSource() = default;
    explicit TableDataSource(QStringList fields) : fields_(std::move(fields)) {}

    const QStringList &fields() const { return fields_; }
    // Values in the order of fields(); a short row is padded with NULL.
    void addRow(std::vector<ReportValue> row);
    void clear() { rows_.clear(); }

    int rowCount() const override { return static_cast<int>(rows_.size()); }
    ReportValue value(int row, const QString &field) const override;

private:
    QStringList fields_;
    std::vector<std::vector<ReportValue>> rows_;
};
