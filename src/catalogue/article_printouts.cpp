/*
 * Builds three printouts of the catalogue: the article list, the shelf labels printed three to a
 * row, and a single barcode label. ArticlePrintRows runs an ArticleListQuery once, keeps every
 * row, and answers report fields by name, including the computed PRIX_TTC. Each report form binds
 * a layout to those rows and fills its computed labels from beforePrint hooks on the bands. The
 * document functions keep the rows and the form together in one shared job, because the report
 * only holds a pointer to the rows. The barcode label is checked by BarcodeLabelFault before it is
 * rendered, and any fault is shown in a message window.
 */
#include "catalogue/article_printouts.h"

#include "db/firebird/fb.h"
#include "global/messages.h"
#include "global/settings.h"
#include "report/barcode.h"
#include "report/display_mask.h"
#include "report/report_units.h"

#include <QFontMetricsF>

#include <algorithm>

namespace {

// Band names shared by the layouts and the beforePrint hooks; a hook only fires if its name
// matches a band added to the layout.
const QString T = QStringLiteral("bdTitle");
const QString H = QStringLiteral("pgHeader");
const QString D = QStringLiteral("bdDetail");
const QString F = QStringLiteral("pgFooter");
// A computed field, not a column of FART: value() matches it case-insensitively and returns price
// plus VAT.
const QString kPriceTtc = QStringLiteral("PRIX_TTC");
const QString kShelfMask = QStringLiteral("### ### ##0.00");
const QString kLabelArticleSql = QStringLiteral("SELECT CODE_B, DESIG, P_VENTE, TVA FROM FART WHERE ID_ART=:ID_ART");

// Sizes are in pixels and the font is never italic; the shelf labels use ReportFont::points
// directly instead.
ReportFont arial(int px, bool bold = false, bool underline = false)
{
    return ReportFont::pixels(QStringLiteral("Arial"), px, bold, false, underline);
}

// Article list columns: left edge and width, in pixels of the printable width.
struct ListColumnPlace {
    const char16_t *title;
    double left, width;
    TextAlign align;
};
// A 210 mm page less the 10 mm left and right margins set in RptListArt1Layout, so the price
// column ends at the right margin.
constexpr double kListWidth = MmToPx(210 - 2 * 10);
constexpr ListColumnPlace kListColumns[] = {
    {u"N°", 0, 44, TextAlign::Right},
    {u"Code", 52, 120, TextAlign::Left},
    {u"Désignation", 176, 330, TextAlign::Left},
    {u"U. Mesure", 510, 70, TextAlign::Left},
    {u"Prix T.T.C ", 584, kListWidth - 584, TextAlign::Right},
};

// Adds five labels named prefix plus index (e.g. "qrTitleCol0" to "qrTitleCol4") and a 2 px rule
// 20 px below `top`; used once in the title band at 86 and once in the page header at 0.
void columnTitles(ReportLayout &l, const QString &band, const QString &prefix, double top)
{
    int i = 0;
    for (const ListColumnPlace &c : kListColumns)
        l.addLabel(band, prefix + QString::number(i++), {c.left, top, c.width, 18}, QString::fromUtf16(c.title),
                   arial(13, true), c.align);
    l.addShape(band, prefix + QStringLiteral("Line"), {0, top + 20, kListWidth, 2}, ShapeKind::HorLine, 1);
}

// The frame is inset 2 px on each side, and the price and code are inset 6 px.
constexpr double kShelfWidth = 234; // one of three columns
constexpr double kShelfDesigWidth = 214;
// Both the height of the designation label and the limit ShelfDesignationSize shrinks the font to
// fit.
constexpr double kShelfDesigMaxHeight = 47;
// Subtracted from the label height to give the band height; BarcodeLabelFault rejects heights that
// do not exceed it.
constexpr double kLabelMarginMm = 2.5;

// The settings hold label sizes as Money, so the raw value divided by the scale gives the decimal
// number of millimetres.
double millimetres(Money m)
{
    return double(m.raw()) / double(Money::kScale);
}

} // namespace

// ---- rows ----------------------------------------------------------------------------

ArticlePrintRows::ArticlePrintRows() = default;
ArticlePrintRows::~ArticlePrintRows() = default;
ArticlePrintRows::ArticlePrintRows(ArticlePrintRows &&) noexcept = default;
ArticlePrintRows &ArticlePrintRows::operator=(ArticlePrintRows &&) noexcept = default;

// Reads every row in one read transaction, then caches the column indexes; a column missing from
// the result set gets an index below zero, which the getters below check.
ArticlePrintRows ArticlePrintRows::Read(fb::Connection &db, const ArticleListQuery &query)
{
    ArticlePrintRows out;
    out.rows_ = std::make_unique<fb::RowSet>();
    fb::ReadTransaction tr(db);
    auto st = tr.prepare(query.sql());
    for (const fb::Param &p : query.params())
        st->setValue(p.name, p.value);
    st->execute(tr);
    // Each call appends up to 4096 rows; the empty loop ends on the first call that returns none.
    while (st->fetchInto(*out.rows_, 4096) > 0) {
    }
    out.code_ = out.rows_->columnIndex(QStringLiteral("CODE_B"));
    out.desig_ = out.rows_->columnIndex(QStringLiteral("DESIG"));
    out.um_ = out.rows_->columnIndex(QStringLiteral("UM"));
    out.price_ = out.rows_->columnIndex(QStringLiteral("P_VENTE"));
    out.vat_ = out.rows_->columnIndex(QStringLiteral("TVA"));
    return out;
}

int ArticlePrintRows::rowCount() const
{
    // A default-constructed object has no row set and reports zero rows.
    return rows_ ? int(rows_->rowCount()) : 0;
}

Money ArticlePrintRows::priceWithVat(int row) const
{
    // A missing price or VAT column counts as a zero Money, so the sum still forms.
    const Money price = price_ >= 0 ? rows_->getMoney(row, price_) : Money();
    const Money vat = vat_ >= 0 ? rows_->getMoney(row, vat_) : Money();
    return PriceWithVat(price, vat);
}

ReportValue ArticlePrintRows::value(int row, const QString &field) const
{
    // Out-of-range rows, unknown columns and nulls all give an empty ReportValue; other column
    // kinds are read as strings.
    if (!rows_ || row < 0 || row >= rowCount())
        return {};
    if (field.compare(kPriceTtc, Qt::CaseInsensitive) == 0)
        return priceWithVat(row);
    const int c = rows_->columnIndex(field);
    if (c < 0 || rows_->isNull(row, c))
        return {};
    switch (rows_->kind(c)) {
    case fb::RowSet::Kind::Integer:
        return rows_->getInt(row, c);
    case fb::RowSet::Kind::Money:
        return rows_->getMoney(row, c);
    default:
        return rows_->getString(row, c);
    }
}

// ---- the article list ------------------------------------------------------------------

ReportLayout RptListArt1Layout()
{
    ReportLayout l;
    l.name = QStringLiteral("RptListArt1");
    l.title = QStringLiteral("Listing des articles");
    l.page.topMm = l.page.bottomMm = 10;
    l.page.leftMm = l.page.rightMm = 10;
    l.page.firstPageHeader = false; // the title band carries the column titles on page 1
    // 112 px holds the shop name, the title at 40 and the column titles at 86 with their rule
    // ending at 108.
    l.addBand(T, BandKind::Title, 112);
    l.addLabel(T, QStringLiteral("qrShopName"), {0, 0, kListWidth, 24}, {}, arial(18, true, true));
    l.addLabel(T, QStringLiteral("qrTitle"), {0, 40, kListWidth, 28}, QStringLiteral("LISTING DES ARTICLES"),
               arial(22, true), TextAlign::Center);
    columnTitles(l, T, QStringLiteral("qrTitleCol"), 86);
    l.addBand(H, BandKind::PageHeader, 26);
    columnTitles(l, H, QStringLiteral("qrHeaderCol"), 0);
    l.addBand(D, BandKind::Detail, 18);
    const auto &c = kListColumns;
    // qrNum and qrPrix are plain labels filled by the detail hook, because neither is a column of
    // the rows.
    l.addLabel(D, QStringLiteral("qrNum"), {c[0].left, 1, c[0].width, 16}, {}, arial(12), TextAlign::Right);
    l.addDataText(D, QStringLiteral("dbCode_B"), {c[1].left, 1, c[1].width, 16}, QStringLiteral("CODE_B"), {},
                  arial(12));
    l.addDataText(D, QStringLiteral("dbDesig"), {c[2].left, 1, c[2].width, 16}, QStringLiteral("DESIG"), {}, arial(12));
    l.addDataText(D, QStringLiteral("dbUM"), {c[3].left, 1, c[3].width, 16}, QStringLiteral("UM"), {}, arial(12));
    l.addLabel(D, QStringLiteral("qrPrix"), {c[4].left, 1, c[4].width, 16}, {}, arial(12), TextAlign::Right);
    l.addBand(F, BandKind::PageFooter, 28);
    l.addSysData(F, QStringLiteral("qrPage"), {0, 8, kListWidth, 16}, SysDataKind::PageNumber, {}, arial(12),
                 TextAlign::Center);
    return l;
}

// `rows` must outlive the report, which keeps only its address. The title hook resets the counter,
// so every run numbers its rows from 1.
TfrmRptListArt1::TfrmRptListArt1(QString shopName, const ReportDataSource &rows)
    : shop_(std::move(shopName)), report_(RptListArt1Layout())
{
    report_.setDataSource(&rows);
    report_.beforePrint(T, [this](BandEvent &e) {
        number_ = 0;
        e.setText(QStringLiteral("qrShopName"), shop_.trimmed());
    });
    report_.beforePrint(D, [this](BandEvent &e) {
        ++number_;
        e.setText(QStringLiteral("qrNum"), QString::number(number_));
        e.setText(QStringLiteral("qrPrix"), ReportValueMoney(e.value(kPriceTtc)).format(2));
    });
}

std::unique_ptr<PagedDocument> ArticleListDocument(const QString &shopName, ArticlePrintRows rows)
{
    // `rows` is declared before `form` so that it is constructed first and `form` binds to this
    // member and not to the moved-from parameter; the shared pointer captured by the lambda keeps
    // both alive as long as the document.
    struct Job {
        ArticlePrintRows rows;
        TfrmRptListArt1 form;
        Job(const QString &shop, ArticlePrintRows r) : rows(std::move(r)), form(shop, rows) {}
    };
    auto job = std::make_shared<Job>(shopName, std::move(rows));
    return std::make_unique<PagedDocument>(
        [job](const Report::PageSink &sink) { return job->form.report().run(sink); });
}

// ---- shelf labels ----------------------------------------------------------------------

ReportLayout RptGondoleLayout()
{
    ReportLayout l;
    l.name = QStringLiteral("RptGondole");
    l.title = QStringLiteral("Les gondoles");
    l.page.topMm = l.page.bottomMm = 8;
    l.page.leftMm = l.page.rightMm = 8;
    // Each detail band is one 152 px label, laid out in three columns 4 mm apart.
    l.page.columns = 3;
    l.page.columnSpacingMm = 4;
    l.addBand(D, BandKind::Detail, 152);
    l.addShape(D, QStringLiteral("shpCadre"), {2, 2, kShelfWidth - 4, 144}, ShapeKind::RoundRect, 2);
    l.addLabel(D, QStringLiteral("qrPrix"), {6, 8, kShelfWidth - 12, 60}, {},
               ReportFont::points(QStringLiteral("Arial"), 40, true), TextAlign::Center);
    ReportControl &desig = l.addLabel(D, QStringLiteral("qrDesig"), {10, 72, kShelfDesigWidth, kShelfDesigMaxHeight},
                                      {}, ReportFont::points(QStringLiteral("Arial"), 14, true), TextAlign::Center);
    desig.wordWrap = true;
    l.addDataText(D, QStringLiteral("dbCode_B"), {6, 124, kShelfWidth - 12, 16}, QStringLiteral("CODE_B"), {},
                  arial(12), TextAlign::Center);
    return l;
}

int ShelfPriceSize(Money priceWithVat)
{
    constexpr std::int64_t cent = Money::kScale / 100;
    if (priceWithVat.raw() <= 999999 * cent)
        return 40;
    if (priceWithVat.raw() <= 9999999 * cent)
        return 36;
    if (priceWithVat.raw() <= 99999999 * cent)
        return 32;
    return 28;
}

// Tries bold Arial from 14 pt down to 7 pt and keeps the first size whose word-wrapped height fits
// in 47 px; when none fits, the loop ends at 6, which is returned without being measured.
int ShelfDesignationSize(const QString &desig, double widthPx)
{
    int size = 14;
    for (; size > 6; --size) {
        ReportFont f = ReportFont::points(QStringLiteral("Arial"), size, true);
        const QFontMetricsF fm(f.toQFont());
        // The very tall rectangle leaves the height unbounded, so the measured height is the full
        // wrapped text.
        const QRectF r = fm.boundingRect(QRectF(0, 0, widthPx, 100000), Qt::TextWordWrap | Qt::AlignHCenter, desig);
        if (r.height() <= kShelfDesigMaxHeight)
            break;
    }
    return size;
}

TfrmRptGondole::TfrmRptGondole(const ReportDataSource &rows) : report_(RptGondoleLayout())
{
    report_.setDataSource(&rows);
    // Sets font sizes and texts on every row, so values from the previous label never carry over.
    report_.beforePrint(D, [](BandEvent &e) {
        const Money price = ReportValueMoney(e.value(kPriceTtc));
        const QString desig = e.string(QStringLiteral("DESIG")).trimmed();
        ReportControl &p = e.control(QStringLiteral("qrPrix"));
        p.font.setPointSize(ShelfPriceSize(price));
        p.text = FormatDisplayMask(price, kShelfMask).trimmed();
        ReportControl &d = e.control(QStringLiteral("qrDesig"));
        // d.width is the designation label's width (214 px), the same width it is printed at.
        d.font.setPointSize(ShelfDesignationSize(desig, d.width));
        d.text = desig;
    });
}

std::unique_ptr<PagedDocument> ShelfLabelsDocument(ArticlePrintRows rows)
{
    struct Job {
        ArticlePrintRows rows;
        TfrmRptGondole form;
        explicit Job(ArticlePrintRows r) : rows(std::move(r)), form(rows) {}
    };
    auto job = std::make_shared<Job>(std::move(rows));
    return std::make_unique<PagedDocument>(
        [job](const Report::PageSink &sink) { return job->form.report().run(sink); });
}

// ---- the barcode label -----------------------------------------------------------------

BarcodeType LabelSymbology(const QString &code)
{
    // Trimmed codes shorter than 14 characters print as EAN-13 and longer ones as GS1-128; a
    // 13-digit code gives EAN-13, a 14-digit one GS1-128.
    return code.trimmed().size() < 14 ? BarcodeType::Ean13 : BarcodeType::Gs1_128;
}

ReportLayout RptEtiqArtLayout(const TiloSettings &settings)
{
    ReportLayout l;
    l.name = QStringLiteral("RptEtiqArt");
    l.title = QStringLiteral("Etiquette Code barre");
    const double widthMm = millimetres(settings.etiqWidth);
    const double heightMm = millimetres(settings.etiqHeight);
    l.page.widthMm = widthMm;
    l.page.heightMm = heightMm;
    const double w = MmToPx(widthMm);
    // A label height at or below the margin would make the band zero high; BarcodeLabelFault
    // rejects such sizes before this layout is built.
    const double bandHeight = MmToPx(std::max(0.0, heightMm - kLabelMarginMm));
    l.addBand(T, BandKind::Title, bandHeight);
    // designation on top, the bars and their digits in the middle, the price under them
    const double textHeight = std::clamp(bandHeight * 0.18, 6.0, 18.0);
    const double barcodeHeight = std::max(1.0, bandHeight - 2 * textHeight - 4);
    const double barcodeTop = (bandHeight - barcodeHeight) / 2;
    // At most 6 px, and a tenth of the width on labels narrower than 60 px.
    const double margin = std::min(6.0, w / 10);
    // With 18 px text rows the font is 14 px; it never drops below 6.
    const int textPx = std::max(6, int(textHeight * 0.8));
    l.addLabel(T, QStringLiteral("qrDesig"), {margin, 1, w - 2 * margin, textHeight}, {}, arial(textPx, true),
               TextAlign::Center);
    ReportControl &bc = l.addBarcode(T, QStringLiteral("bcCode"), {margin, barcodeTop, w - 2 * margin, barcodeHeight},
                                     BarcodeType::Ean13);
    bc.showText = true;
    l.addLabel(T, QStringLiteral("qrPrix"), {margin, barcodeTop + barcodeHeight + 1, w - 2 * margin, textHeight}, {},
               arial(textPx, true), TextAlign::Center);
    l.control(QStringLiteral("qrDesig"))->visible = settings.printDesig;
    l.control(QStringLiteral("qrPrix"))->visible = settings.printPu;
    return l;
}

// Returns an empty string when the label can be printed; otherwise a message naming the first
// problem found: label size, missing code, or a code the chosen symbology cannot encode.
QString BarcodeLabelFault(const TiloSettings &settings, const QString &code)
{
    if (millimetres(settings.etiqWidth) <= 0 || millimetres(settings.etiqHeight) <= kLabelMarginMm)
        return QStringLiteral("Le format d'étiquette %1 × %2 mm est trop petit : la largeur doit être positive et "
                              "la hauteur dépasser 2.5 mm (Paramètres).")
            .arg(settings.etiqWidth.toShortString(), settings.etiqHeight.toShortString());
    const QString c = code.trimmed();
    if (c.isEmpty())
        return QStringLiteral("L'article n'a pas de code : son étiquette ne peut pas être imprimée.");
    // Trial encoding with the same LabelSymbology the form uses, so a code that passes here is
    // drawn with the same symbology.
    const BarcodeGraphic g = EncodeBarcode(LabelSymbology(c), c, true);
    if (!g.ok)
        return QStringLiteral("Le code « %1 » ne peut pas être imprimé : %2").arg(c, g.error);
    return {};
}

TfrmRptEtiqArt::TfrmRptEtiqArt(const TiloSettings &settings, BarcodeLabelValues values)
    : report_(RptEtiqArtLayout(settings))
{
    const QString code = values.code.trimmed();
    ReportControl &bc = report_.layout().controlRef(QStringLiteral("bcCode"));
    bc.barcode = LabelSymbology(code);
    bc.text = code; // the whole code: scanning the label gives it back
    report_.layout().controlRef(QStringLiteral("qrDesig")).text = values.desig.trimmed();
    report_.layout().controlRef(QStringLiteral("qrPrix")).text = values.priceText + QStringLiteral(" DA");
}

std::optional<ReportDocument> RenderBarcodeLabel(const TiloSettings &settings, const BarcodeLabelValues &values)
{
    const QString fault = BarcodeLabelFault(settings, values.code);
    if (!fault.isEmpty()) {
        ShowMessageWindow(fault, mkWarning, mbOKOnly);
        return std::nullopt;
    }
    // Render errors are joined with carriage returns into one warning.
    ReportDocument doc = TfrmRptEtiqArt(settings, values).run();
    if (!doc.errors.isEmpty()) {
        ShowMessageWindow(doc.errors.join(u'\r'), mkWarning, mbOKOnly);
        return std::nullopt;
    }
    return doc;
}

// Empty when no article has this id. The price text is price plus VAT with two decimals, ready for
// the label's " DA" suffix.
std::optional<BarcodeLabelValues> ReadBarcodeLabelValues(fb::Connection &db, int idArt)
{
    auto q = db.cached(kLabelArticleSql);
    q.setInt(QStringLiteral("ID_ART"), idArt);
    q.execute();
    if (!q.next())
        return std::nullopt;
    BarcodeLabelValues v;
    v.code = q.getString(QStringLiteral("CODE_B")).trimmed();
    v.desig = q.getString(QStringLiteral("DESIG")).trimmed();
    v.priceText = PriceWithVat(q.getMoney(QStringLiteral("P_VENTE")), q.getMoney(QStringLiteral("TVA"))).format(2);
    q.close();
    return v;
}
