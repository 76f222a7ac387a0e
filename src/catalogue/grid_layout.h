#pragma once
// Grid layouts per user in T_GRID: which columns a grid shows, in which order,
// with which title and look. The store, the style strings, the default layout
// of the article search and the rules of the column chooser; applying a
// layout to a view belongs to the windows (catalogue/grid_look.h).

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class TDM;

// Colours of a row that holds none: the system's window and text colours,
// as the grid takes them by default (0x80000005, 0x80000008 read as INTEGER).
constexpr qint64 kWindowColour = -2147483643;
constexpr qint64 kWindowTextColour = -2147483640;

// One T_GRID row: one shown column.
struct GridColumnLook {
    int num = 0;   // display position
    QString field; // FLD_NAME, upper case
    QString title;
    int align = 0;                // 0 left, 1 centre, 2 right
    int width = 40;               // pixels
    qint64 color = kWindowColour; // background, 0x00BBGGRR or a system colour
    int fontCharset = 1;
    qint64 fontColor = kWindowTextColour;
    QString fontName;
    int fontSize = 8;
    QString style = QStringLiteral("0000"); // bold, italic, underline, strike-out
};

// Widths of the T_GRID text columns, in characters.
constexpr int kGridNameLength = 20;
constexpr int kGridTitleLength = 40;
constexpr int kGridFontNameLength = 40;
constexpr int kGridStyleLength = 5;
constexpr int kMaxGridWidth = 30000;
constexpr int kMaxChosenColumns = 99;

struct FontStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};
// Characters missing from a short or empty string count as "0".
FontStyle ParseFontStyle(const QString &style);
QString FontStyleText(const FontStyle &style);

// FLD_NAME as applied: anything up to the first "." dropped.
QString StoredFieldName(const QString &fldName);
// Alignment codes: anything but 0 and 1 is right.
int AlignmentCode(int stored);

// The grid of the article search and its first layout.
inline const QString kSearchGridName = QStringLiteral("grdArt_V");
struct FieldTitle {
    QString field;
    QString title;
};
std::vector<FieldTitle> DefaultSearchLayout();

class GridLayoutStore {
public:
    // User and grid names are kept in upper case.
    GridLayoutStore(TDM &dm, const QString &userName, const QString &gridName);

    TDM &dm() const { return dm_; }
    const QString &userName() const { return user_; }
    const QString &gridName() const { return grid_; }

    bool hasLayout();
    // The rows by NUM; NULL texts and numbers read as empty and 0, NULL colours as the defaults.
    std::vector<GridColumnLook> load();
    // Replaces the user's layout of the grid by `rows` (none: the layout is
    // removed) in one unit of work: a failure leaves the stored one as it was.
    // Texts are cut to their columns. False when not committed (reported).
    bool store(const std::vector<GridColumnLook> &rows);

private:
    TDM &dm_;
    QString user_;
    QString grid_;
};

// The column chooser (TfrmGet_Fields): the grid's columns on one side, the
// chosen ones in display order on the other.
class ColumnChooser {
public:
    struct Available {
        QString field;
        QString title;
        bool chosen = false;
    };
    enum class AddResult { Added, AlreadyChosen, Full, NoSuchRow };

    // `gridColumns`: every column of the grid; `shownTitles`: the working
    // list's titles, whose columns start chosen.
    ColumnChooser(std::vector<FieldTitle> gridColumns, const QStringList &shownTitles);

    const std::vector<Available> &available() const { return available_; }
    const std::vector<FieldTitle> &chosen() const { return chosen_; }

    AddResult add(int availableRow);
    void addAll();
    // Removes a chosen row; the rows below move up and the field is available again.
    bool remove(int chosenRow);
    void removeAll();
    // Swaps with the row above or below when both hold a field; the new row, or -1.
    int moveUp(int chosenRow);
    int moveDown(int chosenRow);
    // What "OK" keeps: the chosen rows with a title, in order.
    std::vector<FieldTitle> result() const;

private:
    void markAvailable(const QString &field, bool chosen);

    std::vector<Available> available_;
    std::vector<FieldTitle> chosen_;
};
