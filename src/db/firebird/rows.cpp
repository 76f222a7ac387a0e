// Rows of a cursor held in memory for lists: fixed-width slots per row in
// blocks, text in the block's own buffer, a bit per column for NULL.
#include "db/firebird/values.h"

#include <algorithm>
#include <cstring>

namespace fb {

namespace {

// Rows are kept in blocks of this many: row r lives in block r / 1024 at slot r % 1024. A new
// block is added instead of growing one array, so rows already stored are never copied again as
// the set grows.
constexpr qsizetype kBlockRows = 1024;
// SQL dialect passed to isc_dsql_fetch for every row.
constexpr int kDialect = 3;

// Divisors that take a Money raw value back to a column's declared decimals, indexed by
// Money::kDecimals minus those decimals, so that difference must stay between 0 and 4.
constexpr std::int64_t kPow10[] = {1, 10, 100, 1000, 10000};

// Slots are packed right after the null bytes at any offset, so an 8-byte value may sit unaligned;
// memcpy reads it whatever its alignment.
template <typename T> T load(const char *p)
{
    T x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

template <typename T> void store(char *p, T x)
{
    std::memcpy(p, &x, sizeof x);
}

// How a column comes off the wire into its slot.
enum class Op : std::uint8_t {
    Short,     // SMALLINT -> int32
    Long,      // INTEGER -> int32
    Int64,     // BIGINT -> int64
    Bool,      // BOOLEAN -> int32 0/1
    Scaled,    // DECIMAL/NUMERIC of any storage -> Money
    Double,    // DOUBLE PRECISION
    Float,     // FLOAT -> double
    Date,      // ISC_DATE
    Time,      // ISC_TIME
    Timestamp, // ISC_TIMESTAMP
    Varying,   // VARCHAR -> text
    Char,      // CHAR -> text without the padding blanks
    Blob,      // blob -> bytes
    // Every cell of such a column is stored as NULL.
    Null,      // a column of type NULL
};

} // namespace

// A row is nullBytes of NULL bits followed by one fixed-width slot per column in column order,
// stride bytes in all; text and blob bytes live in the block's own text buffer, not in the row.
struct RowSet::Impl {
    struct Column {
        QString name;
        Kind kind = Kind::Integer;
        Op op = Op::Null;
        int decimals = 0;
        std::uint32_t offset = 0; // of its slot in the row
        // A text or blob slot holds two uint32: the offset of its bytes in the block's text
        // buffer, then their length.
        std::uint8_t width = 0;   // 4 or 8 bytes (text: offset and length in the block's text)
    };
    struct Block {
        std::unique_ptr<char[]> rows;
        std::vector<char> text;
    };
    std::vector<Column> columns;
    // One bit per column, rounded up to whole bytes: 10 columns take 2 bytes.
    std::uint32_t nullBytes = 0;
    // Bytes per row: the null bytes plus the width of every slot.
    std::uint32_t stride = 0;
    std::vector<Block> blocks;
    qsizetype count = 0;

    // Row 2500 is block 2, slot 452, at byte 452 * stride of that block.
    const char *row(qsizetype r) const { return blocks[size_t(r / kBlockRows)].rows.get() + (r % kBlockRows) * stride; }
    const Block &blockOf(qsizetype r) const { return blocks[size_t(r / kBlockRows)]; }
    // Any row or column out of range throws UsageError rather than reading outside the blocks.
    void check(qsizetype r, int c) const
    {
        if (r < 0 || r >= count || c < 0 || c >= int(columns.size()))
            ThrowUsage(QStringLiteral("Cellule %1, %2 hors limites").arg(r).arg(c));
    }
    // Column 10 is bit 2 of byte 1 of the row.
    bool null(qsizetype r, int c) const { return (row(r)[c / 8] >> (c % 8)) & 1; }
    // The offset stored in the slot counts from the start of the text of this row's own block,
    // never from another block.
    QByteArrayView text(qsizetype r, int c) const
    {
        const char *slot = row(r) + columns[size_t(c)].offset;
        const Block &b = blockOf(r);
        return QByteArrayView(b.text.data() + load<std::uint32_t>(slot), load<std::uint32_t>(slot + 4));
    }
    // Rebuilds the generic Cell the conversion helpers read, from the slot of one cell.
    Cell cell(qsizetype r, int c) const;
    void layOut(const Statement::Impl &s);
    bool sameLayout(const Statement::Impl &s) const;
};

namespace {

// Booleans and NULL-typed columns report as Integer; the return after the switch is reached only
// by a value outside the enum.
RowSet::Kind kindOf(Op op)
{
    switch (op) {
    case Op::Short:
    case Op::Long:
    case Op::Int64:
    case Op::Bool:
    case Op::Null:
        return RowSet::Kind::Integer;
    case Op::Scaled:
        return RowSet::Kind::Money;
    case Op::Double:
    case Op::Float:
        return RowSet::Kind::Float;
    case Op::Date:
        return RowSet::Kind::Date;
    case Op::Time:
        return RowSet::Kind::Time;
    case Op::Timestamp:
        return RowSet::Kind::DateTime;
    case Op::Varying:
    case Op::Char:
        return RowSet::Kind::Text;
    case Op::Blob:
        return RowSet::Kind::Blob;
    }
    return RowSet::Kind::Integer;
}

// A negative scale sends SMALLINT, INTEGER and BIGINT alike to Scaled. Any other type throws
// UsageError, so a query with such a column fails at its first fetchInto before any row is stored.
Op opOf(const XSQLVAR &v)
{
    const short t = BaseType(v);
    const bool scaled = v.sqlscale < 0;
    switch (t) {
    case SQL_SHORT:
        return scaled ? Op::Scaled : Op::Short;
    case SQL_LONG:
        return scaled ? Op::Scaled : Op::Long;
    case SQL_INT64:
        return scaled ? Op::Scaled : Op::Int64;
    case SQL_BOOLEAN:
        return Op::Bool;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return Op::Double;
    case SQL_FLOAT:
        return Op::Float;
    case SQL_TYPE_DATE:
        return Op::Date;
    case SQL_TYPE_TIME:
        return Op::Time;
    case SQL_TIMESTAMP:
        return Op::Timestamp;
    case SQL_VARYING:
        return Op::Varying;
    case SQL_TEXT:
        return Op::Char;
    case SQL_BLOB:
        return Op::Blob;
    case SQL_NULL:
        return Op::Null;
    default:
        ThrowUsage(QStringLiteral("Type de colonne %1 non lu dans une liste").arg(t));
    }
}

// Four bytes for what fits an int32 or an ISC_DATE or ISC_TIME; eight for BIGINT, Money raw
// values, doubles, timestamps (date then time) and the offset and length of text.
std::uint8_t widthOf(Op op)
{
    switch (op) {
    case Op::Short:
    case Op::Long:
    case Op::Bool:
    case Op::Date:
    case Op::Time:
    case Op::Null:
        return 4;
    default:
        return 8;
    }
}

} // namespace

// Drops every row and derives the columns from the statement's output descriptors. Example:
// INTEGER, NUMERIC(9,2), VARCHAR give nullBytes 1 and offsets 1, 5 and 13, so stride is 21.
void RowSet::Impl::layOut(const Statement::Impl &s)
{
    columns.clear();
    blocks.clear();
    count = 0;
    const int n = s.out.count();
    nullBytes = std::uint32_t((n + 7) / 8);
    std::uint32_t offset = nullBytes;
    for (int i = 0; i < n; ++i) {
        const XSQLVAR &v = s.out.var(i);
        Column c;
        c.name = s.columnNames[size_t(i)];
        c.op = opOf(v);
        c.kind = kindOf(c.op);
        c.decimals = c.op == Op::Scaled ? -v.sqlscale : 0;
        c.width = widthOf(c.op);
        c.offset = offset;
        offset += c.width;
        columns.push_back(std::move(c));
    }
    // With no column the offset stays 0; a stride of at least 1 still gives each row its own byte.
    stride = std::max<std::uint32_t>(offset, 1);
}

// Compares only how each column is read and, for decimals, the declared scale; column names are
// not compared, so the same query with other aliases still fits.
bool RowSet::Impl::sameLayout(const Statement::Impl &s) const
{
    if (int(columns.size()) != s.out.count())
        return false;
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].op != opOf(s.out.var(int(i))) ||
            (columns[i].op == Op::Scaled && columns[i].decimals != -s.out.var(int(i)).sqlscale))
            return false;
    return true;
}

Cell RowSet::Impl::cell(qsizetype r, int c) const
{
    Cell x;
    // A NULL cell is returned as a default Cell.
    if (null(r, c))
        return x;
    const Column &col = columns[size_t(c)];
    const char *slot = row(r) + col.offset;
    switch (col.op) {
    case Op::Short:
    case Op::Long:
    case Op::Bool:
    case Op::Null:
        x.kind = Cell::Kind::Scaled;
        x.value = load<std::int32_t>(slot);
        break;
    case Op::Int64:
        x.kind = Cell::Kind::Scaled;
        x.value = load<std::int64_t>(slot);
        break;
    case Op::Scaled: {
        // back to the declared decimals, which the stored value holds exactly
        const std::int64_t raw = load<std::int64_t>(slot);
        x.kind = Cell::Kind::Scaled;
        // If Money keeps 4 decimals, a NUMERIC(9,2) of 12.50 is stored as raw 125000 and comes
        // back as value 1250 with 2 decimals.
        if (col.decimals <= Money::kDecimals) {
            x.value = raw / kPow10[Money::kDecimals - col.decimals];
            x.decimals = col.decimals;
        } else {
            x.value = raw;
            x.decimals = Money::kDecimals;
        }
        break;
    }
    case Op::Double:
    case Op::Float:
        x.kind = Cell::Kind::Float;
        x.real = load<double>(slot);
        break;
    case Op::Date:
        x.kind = Cell::Kind::Date;
        x.date = load<ISC_DATE>(slot);
        break;
    case Op::Time:
        x.kind = Cell::Kind::Time;
        x.time = load<ISC_TIME>(slot);
        break;
    case Op::Timestamp:
        x.kind = Cell::Kind::Timestamp;
        x.date = load<ISC_DATE>(slot);
        x.time = load<ISC_TIME>(slot + 4);
        break;
    case Op::Varying:
    case Op::Char:
    case Op::Blob:
        x.kind = Cell::Kind::Text;
        x.text = text(r, c);
        break;
    }
    return x;
}

RowSet::RowSet() : d_(std::make_unique<Impl>())
{
}

RowSet::~RowSet() = default;

int RowSet::columnCount() const
{
    return int(d_->columns.size());
}

QString RowSet::columnName(int column) const
{
    // Out of range gives an empty name, where kind() throws.
    return column >= 0 && column < columnCount() ? d_->columns[size_t(column)].name : QString();
}

int RowSet::columnIndex(const QString &name) const
{
    // Linear search; with duplicate names the first column wins.
    for (size_t i = 0; i < d_->columns.size(); ++i)
        if (QStringView(name).compare(d_->columns[i].name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

RowSet::Kind RowSet::kind(int column) const
{
    if (column < 0 || column >= columnCount())
        ThrowUsage(QStringLiteral("Colonne %1 hors limites").arg(column));
    return d_->columns[size_t(column)].kind;
}

int RowSet::decimals(int column) const
{
    return column >= 0 && column < columnCount() ? d_->columns[size_t(column)].decimals : 0;
}

qsizetype RowSet::rowCount() const
{
    return d_->count;
}

bool RowSet::isNull(qsizetype row, int column) const
{
    d_->check(row, column);
    return d_->null(row, column);
}

namespace {

[[noreturn]] void cellError(const RowSet &rows, int column, const QString &what)
{
    ThrowUsage(
        QStringLiteral("La colonne %1 (%2) ne se lit pas comme %3").arg(rows.columnName(column)).arg(column).arg(what));
}

} // namespace

qint64 RowSet::getInt(qsizetype row, int column) const
{
    d_->check(row, column);
    if (d_->null(row, column))
        return 0;
    // ToInt gives nothing when the cell's type cannot be read as an integer, which ends in
    // UsageError.
    if (const auto x = ToInt(d_->cell(row, column)))
        return *x;
    cellError(*this, column, QStringLiteral("entier"));
}

Money RowSet::getMoney(qsizetype row, int column) const
{
    d_->check(row, column);
    if (d_->null(row, column))
        return Money();
    // A decimal column already holds a Money raw value, read directly so that no decimal is lost
    // by going through the cell's declared decimals.
    if (d_->columns[size_t(column)].op == Op::Scaled)
        return Money::fromRaw(load<std::int64_t>(d_->row(row) + d_->columns[size_t(column)].offset));
    if (const auto x = ToMoney(d_->cell(row, column)))
        return *x;
    cellError(*this, column, QStringLiteral("montant"));
}

QDate RowSet::getDate(qsizetype row, int column) const
{
    d_->check(row, column);
    if (d_->null(row, column))
        return {};
    if (const auto x = ToDate(d_->cell(row, column)))
        return *x;
    cellError(*this, column, QStringLiteral("date"));
}

QTime RowSet::getTime(qsizetype row, int column) const
{
    d_->check(row, column);
    if (d_->null(row, column))
        return {};
    if (const auto x = ToTime(d_->cell(row, column)))
        return *x;
    cellError(*this, column, QStringLiteral("heure"));
}

QDateTime RowSet::getDateTime(qsizetype row, int column) const
{
    d_->check(row, column);
    if (d_->null(row, column))
        return {};
    if (const auto x = ToDateTime(d_->cell(row, column)))
        return *x;
    cellError(*this, column, QStringLiteral("date et heure"));
}

QString RowSet::getString(qsizetype row, int column) const
{
    d_->check(row, column);
    if (const auto x = ToText(d_->cell(row, column)))
        return *x;
    cellError(*this, column, QStringLiteral("texte"));
}

// Both sets are read at the same column index; cells read differently never match, and two NULLs
// match.
bool RowSet::sameValue(qsizetype row, int column, const RowSet &other, qsizetype otherRow) const
{
    d_->check(row, column);
    other.d_->check(otherRow, column);
    const Impl::Column &a = d_->columns[size_t(column)];
    const Impl::Column &b = other.d_->columns[size_t(column)];
    if (a.op != b.op)
        return false;
    const bool na = d_->null(row, column), nb = other.d_->null(otherRow, column);
    if (na || nb)
        return na == nb;
    if (a.kind == Kind::Text || a.kind == Kind::Blob)
        return d_->text(row, column) == other.d_->text(otherRow, column);
    // Fixed-width values compare byte for byte over the slot's width.
    return std::memcmp(d_->row(row) + a.offset, other.d_->row(otherRow) + b.offset, a.width) == 0;
}

void RowSet::clear()
{
    // Swapping with an empty vector frees the blocks' memory, which clear() on the vector would
    // keep. The columns stay, but a count of 0 makes the next fetch lay them out again.
    std::vector<Impl::Block>().swap(d_->blocks);
    d_->count = 0;
}

std::size_t RowSet::memoryBytes() const
{
    // Each block counts all its 1024 row slots whether filled or not, plus its text capacity.
    std::size_t bytes = d_->blocks.capacity() * sizeof(Impl::Block);
    for (const Impl::Block &b : d_->blocks)
        bytes += size_t(kBlockRows) * d_->stride + b.text.capacity();
    return bytes;
}

// ---- filling ----------------------------------------------------------------

qsizetype Statement::fetchInto(RowSet &rows, qsizetype max)
{
    // An empty set takes the statement's columns; a set that already holds rows must match them,
    // else UsageError.
    Statement::Impl &d = *d_;
    RowSet::Impl &r = *rows.d_;
    if (r.count == 0)
        r.layOut(d);
    else if (!r.sameLayout(d))
        ThrowUsage(QStringLiteral("Les lignes gardées n'ont pas les colonnes de la requête"), d.sql);
    // The output buffers are overwritten by each row stored, so the statement has no current row
    // for its getters afterwards.
    d.hasRow = false;
    const int n = int(r.columns.size());
    qsizetype added = 0;
    while (added < max) {
        // Output of EXECUTE PROCEDURE is already in the buffers and is stored as the first row
        // without a fetch.
        if (d.singletonPending) {
            d.singletonPending = false;
        } else {
            if (!d.cursorOpen) {
                // A cursor closed by the end of its transaction throws; a cursor that was simply
                // never open or already at its end gives fewer rows than max.
                if (d.closedByCommit)
                    ThrowUsage(QStringLiteral("Curseur fermé par la fin de la transaction"), d.sql);
                break;
            }
            Status st;
            const ISC_STATUS rc = isc_dsql_fetch(&st, &d.handle, kDialect, d.out.get());
            // 100 is the fetch's end-of-cursor code: the cursor is closed and the rows added so
            // far are returned.
            if (rc == 100) {
                d.closeCursor();
                break;
            }
            if (rc) {
                // The cursor is closed before throwing so the statement is not left with a broken
                // cursor open.
                d.closeCursor();
                ThrowStatus(st, d.sql);
            }
        }

        const qsizetype index = r.count;
        if (index % kBlockRows == 0) {
            // the text of the block before is complete: give back its spare room
            std::size_t textHint = 0;
            if (!r.blocks.empty()) {
                auto &prev = r.blocks.back().text;
                prev.shrink_to_fit();
                // The next block's text is reserved at the previous block's size plus an eighth:
                // 80000 bytes give a reserve of 90000.
                textHint = prev.size() + prev.size() / 8;
            }
            RowSet::Impl::Block b;
            b.rows = std::make_unique<char[]>(size_t(kBlockRows) * r.stride);
            b.text.reserve(textHint);
            r.blocks.push_back(std::move(b));
        }
        RowSet::Impl::Block &block = r.blocks.back();
        char *row = block.rows.get() + (index % kBlockRows) * r.stride;
        // Only the null bits need clearing here; every slot is written by the loop below.
        std::memset(row, 0, r.nullBytes);
        for (int c = 0; c < n; ++c) {
            const XSQLVAR &v = d.out.var(c);
            const RowSet::Impl::Column &col = r.columns[size_t(c)];
            char *slot = row + col.offset;
            // The low bit of sqltype marks a nullable column, and an indicator of -1 marks this
            // value as NULL.
            if ((v.sqltype & 1) && *v.sqlind == -1) {
                row[c / 8] = char(row[c / 8] | (1 << (c % 8)));
                std::memset(slot, 0, col.width);
                continue;
            }
            const char *p = v.sqldata;
            switch (col.op) {
            case Op::Short:
                store<std::int32_t>(slot, load<ISC_SHORT>(p));
                break;
            case Op::Long:
                store<std::int32_t>(slot, load<ISC_LONG>(p));
                break;
            case Op::Int64:
                store<std::int64_t>(slot, load<ISC_INT64>(p));
                break;
            case Op::Bool:
                // Any nonzero byte is stored as 1.
                store<std::int32_t>(slot, *reinterpret_cast<const unsigned char *>(p) ? 1 : 0);
                break;
            case Op::Scaled: {
                const short t = BaseType(v);
                const std::int64_t raw = t == SQL_SHORT  ? load<ISC_SHORT>(p)
                                         : t == SQL_LONG ? load<ISC_LONG>(p)
                                                         : load<ISC_INT64>(p);
                // The raw integer at the column's scale is turned into Money's raw value, which
                // the Scaled case of cell() divides back.
                store<std::int64_t>(slot, Money::fromScaled(raw, col.decimals).raw());
                break;
            }
            case Op::Double:
                store<double>(slot, load<double>(p));
                break;
            case Op::Float:
                store<double>(slot, double(load<float>(p)));
                break;
            case Op::Date:
            case Op::Time:
                // Dates and times keep Firebird's own encoding; a timestamp is its date then its
                // time, read back in cell() at slot and slot + 4.
                std::memcpy(slot, p, 4);
                break;
            case Op::Timestamp:
                std::memcpy(slot, p, 8);
                break;
            case Op::Varying:
            case Op::Char:
            case Op::Blob: {
                QByteArray blob;
                QByteArrayView bytes;
                if (col.op == Op::Blob) {
                    // The blob is read in the transaction of the cursor being fetched, the reading
                    // transaction or the current one.
                    blob = ReadBlob(&d.conn->db, d.cursorTransaction(), load<ISC_QUAD>(p), d.sql);
                    bytes = blob;
                } else {
                    bytes = TextBytes(v);
                    if (col.op == Op::Char)
                        while (!bytes.isEmpty() && bytes.back() == ' ')
                            bytes.chop(1);
                }
                auto &text = block.text;
                // Offset and length are stored as 32-bit values relative to this block's text.
                store<std::uint32_t>(slot, std::uint32_t(text.size()));
                store<std::uint32_t>(slot + 4, std::uint32_t(bytes.size()));
                text.insert(text.end(), bytes.begin(), bytes.end());
                break;
            }
            case Op::Null:
                // Every cell of a NULL-typed column is marked NULL, whatever the indicator says.
                row[c / 8] = char(row[c / 8] | (1 << (c % 8)));
                store<std::int32_t>(slot, 0);
                break;
            }
        }
        ++r.count;
        ++added;
    }
    return added;
}

} // namespace fb
