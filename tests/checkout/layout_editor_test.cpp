// The editing of a receipt layout without its window: moves, resizes, keys,
// typed millimetres, fonts and stacking with their undo and the modified flag,
// then the rows it reads and writes in REPORT.
#include "checkout/layout_editor.h"
#include "checkout/receipts.h"
#include "report/report_units.h"

#include "checkout_fixture.h"

#include <functional>

namespace {

using Ops = std::function<void(LayoutEditor &)>;

// Each test gets a connected module and a freshly built editor; the helpers below find elements of
// the editor's current layout by name and count REPORT rows through the fixture's own connection,
// which lets them see rows the editor has saved.
class LayoutEditorTest : public ShopTest {
public: // the cases of a table act on the fixture
    void SetUp() override
    {
        // The module is connected first because the editor is built over dm and uses it from its
        // first load.
        connectModule();
        editor = std::make_unique<LayoutEditor>(*dm);
    }
    void load(bool original = false)
    {
        // The second argument asks for the built-in layout even when saved rows exist (see
        // LoadingSavedAndOriginalLayouts); Saved and BuiltIn both pass here, and only Refused
        // stops the test.
        ASSERT_NE(editor->load(RptTicketLayout(), original), LayoutEditor::Loaded::Refused);
    }
    // The control is dereferenced without a check, so the name must be one of the layout's
    // elements, spelt as the layout spells it (lMerci), not in the upper case of COMPNAME.
    QRectF rect(const char *name) const { return editor->layout().control(QString::fromUtf8(name))->rect(); }
    ReportFont font(const char *name) const
    {
        return editor->layout().resolvedFont(*editor->layout().control(QString::fromUtf8(name)));
    }
    qint64 rows(const QString &where = QStringLiteral("REPORTNAME='RPTTICKET'"))
    {
        // The argument is raw SQL pasted after "REPORT WHERE"; the default counts only this
        // layout's rows, so rows moved to RPTTICKET_58 are left out.
        return db.count(QStringLiteral("REPORT WHERE ") + where);
    }
    // A right on the editor's menu entry for vendor 1: 0 none, 1 read, 2 write.
    void right(int typeAcces)
    {
        // One row per call; only TYPE_ACCES varies, and SavingAsksTheWriteRight inserts it before
        // loading the layout.
        db.exec(QStringLiteral("INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_TYPE, OBJECT_NAME, OBJECT_DESC, "
                               "TYPE_ACCES, TV_LEVEL, NB_CHILD) VALUES (0, 1, 0, 'MNMEPTICKET', "
                               "'Mise en page du ticket', %1, 2, 0)")
                    .arg(typeAcces));
    }
    // A change of the schema, seen by the module's statements once it attaches again.
    void alter(const char *ddl)
    {
        db.exec(QString::fromUtf8(ddl));
        // Closing and reconnecting is what makes the new constraint or the dropped column reach
        // the module's statements; without it the tests that follow would run against the old
        // schema.
        dm->CloseDatabase();
        ASSERT_TRUE(dm->ConnectDatabase());
    }
    void saveRow(const char *comp, const char *values)
    {
        // The values fill PLEFT, PTOP, PHEIGHT, PWIDTH, FNAME, FSIZE in that order, height before
        // width: "20, 170, 15, 250" loads as a rect at 20, 170 of 250 x 15.
        db.exec(QStringLiteral("INSERT INTO REPORT (REPORTNAME, COMPNAME, PLEFT, PTOP, PHEIGHT, PWIDTH, FNAME, FSIZE) "
                               "VALUES ('RPTTICKET', '%1', %2)")
                    .arg(QString::fromUtf8(comp), QString::fromUtf8(values)));
    }

    // SetUp rebuilds it for each test; tests that need a second reader of the same rows build a
    // local LayoutEditor.
    std::unique_ptr<LayoutEditor> editor;
};

// One row of a geometry table: the element is found by name, selected, acted on, and its rect
// compared with expected.
struct GeometryCase {
    const char *name;
    const char *element;
    Ops act;
    QRectF expected;
    bool changed; // one step to undo, the flag set
};

// Runs each case on a fresh load: the result, one undo back to the loaded
// layout with the flag clear, one redo to the result with the flag set.
void RunGeometryCases(LayoutEditorTest &t, const std::vector<GeometryCase> &cases)
{
    // Each case loads again, so it starts from the loaded layout and not from the previous case's
    // result.
    for (const GeometryCase &c : cases) {
        SCOPED_TRACE(c.name);
        t.load();
        const QRectF before = t.rect(c.element);
        // Every action works on the selection, so the selection must succeed before the action
        // runs.
        ASSERT_TRUE(t.editor->select(QString::fromUtf8(c.element)));
        c.act(*t.editor);
        EXPECT_EQ(t.rect(c.element), c.expected);
        EXPECT_EQ(t.editor->modified(), c.changed);
        EXPECT_EQ(t.editor->canUndo(), c.changed);
        // A case that leaves the rect as loaded must leave neither a step nor the flag, so there
        // is nothing to undo.
        if (!c.changed)
            continue;
        ASSERT_TRUE(t.editor->undo());
        EXPECT_EQ(t.rect(c.element), before);
        EXPECT_FALSE(t.editor->modified());
        EXPECT_FALSE(t.editor->canUndo());
        // Redo must bring back the exact result and set the flag again, since the result differs
        // from the loaded layout.
        ASSERT_TRUE(t.editor->redo());
        EXPECT_EQ(t.rect(c.element), c.expected);
        EXPECT_TRUE(t.editor->modified());
    }
}

// Builds a mouse move of the selected element by dx, dy pixels, with one move of the outline
// half-way before the release.
Ops drag(double dx, double dy)
{
    return [=](LayoutEditor &e) {
        e.beginDrag();
        e.dragOutline({dx / 2, dy / 2}); // the outline follows, the element waits for the release
        // Only the offset at the release counts: each expected rect is the loaded one moved by dx,
        // dy, rounded to whole pixels and kept inside the band and the paper.
        e.endDrag({dx, dy});
    };
}
// Builds a resize by one edge whose last position is `to`, a coordinate of that edge in the band.
Ops resize(LayoutEdge edge, double to)
{
    return [=](LayoutEditor &e) {
        e.beginResize(edge);
        // The half-way position comes first, so the cases check that only the last position before
        // endResize counts and that the whole gesture is a single undo step.
        e.resizeTo(to / 2);
        e.resizeTo(to);
        e.endResize();
    };
}
Ops keys(std::initializer_list<std::pair<int, int>> moves, bool size = false)
{
    // The list is copied into a vector before the lambda captures it: a captured initializer_list
    // would only point at an array that dies with the call.
    const std::vector<std::pair<int, int>> steps(moves);
    return [=](LayoutEditor &e) {
        for (const auto &[dx, dy] : steps)
            size ? e.grow(dx, dy) : e.nudge(dx, dy);
    };
}

} // namespace

// lMerci stands at 7, 164, 270 x 15 in a summary band 227 high; the paper is
// 79.90 mm, 301 whole pixels. dbQte (1, 0, 47 x 16) overhangs its detail band
// of 15 by a pixel.
TEST_F(LayoutEditorTest, DragsStopAtTheEdgesOfTheBand)
{
    // Worked: lMerci at 7, 164 moved by 100 would reach 107, but 301 - 270 leaves 31 as its
    // furthest left; moved down by 100 it stops at 227 - 15 = 212. A drag of 2.4, -1.6 rounds to
    // 2, -2, giving 9, 162, and 0.3, 0.2 rounds to nothing, so no step. dbQte cannot go lower than
    // its overhang, but when dragged by 3, -2 it moves right to 4 and keeps its top at 0.
    RunGeometryCases(*this, {
                                {"down and right", "lMerci", drag(10, 5), {17, 169, 270, 15}, true},
                                {"to the right edge of the paper", "lMerci", drag(100, 0), {31, 164, 270, 15}, true},
                                {"past the top-left corner", "lMerci", drag(-50, -200), {0, 0, 270, 15}, true},
                                {"below the band", "lMerci", drag(0, 100), {7, 212, 270, 15}, true},
                                {"whole pixels", "lMerci", drag(2.4, -1.6), {9, 162, 270, 15}, true},
                                {"a shape", "QRShape17", drag(0, 30), {6, 30, 293, 2}, true},
                                {"the overhang stays, no further", "dbQte", drag(0, 5), {1, 0, 47, 16}, false},
                                {"the overhang moves along", "dbQte", drag(3, -2), {4, 0, 47, 16}, true},
                                {"back where it was", "lMerci", drag(0.3, 0.2), {7, 164, 270, 15}, false},
                            });
}

TEST_F(LayoutEditorTest, ResizesByEachEdge)
{
    // Worked on lMerci (7 to 277 across, 164 to 179 down): the right edge to 290 gives a width of
    // 283, to 400 it stops at the paper's 301 (width 294), and dragged left of the left edge it
    // keeps one pixel. The left edge to 0 keeps the right edge at 277 (width 277), and to 300 it
    // stops one pixel short of 277. The top to 150 gives 179 - 150 = 29, and the bottom stops at
    // the band's 227, so 227 - 164 = 63.
    RunGeometryCases(
        *this, {
                   {"right", "lMerci", resize(LayoutEdge::Right, 290), {7, 164, 283, 15}, true},
                   {"right, stops at the paper", "lMerci", resize(LayoutEdge::Right, 400), {7, 164, 294, 15}, true},
                   {"right, past the left edge", "lMerci", resize(LayoutEdge::Right, 5), {7, 164, 1, 15}, true},
                   {"left", "lMerci", resize(LayoutEdge::Left, 0), {0, 164, 277, 15}, true},
                   {"left, stops at the band", "lMerci", resize(LayoutEdge::Left, -20), {0, 164, 277, 15}, true},
                   {"left, past the right edge", "lMerci", resize(LayoutEdge::Left, 300), {276, 164, 1, 15}, true},
                   {"top", "lMerci", resize(LayoutEdge::Top, 150), {7, 150, 270, 29}, true},
                   {"bottom, stops at the band", "lMerci", resize(LayoutEdge::Bottom, 300), {7, 164, 270, 63}, true},
                   {"bottom, past the top", "lMerci", resize(LayoutEdge::Bottom, 100), {7, 164, 270, 1}, true},
                   {"overhang: no further down", "dbQte", resize(LayoutEdge::Bottom, 30), {1, 0, 47, 16}, false},
               });
}

TEST_F(LayoutEditorTest, KeysMoveAndSizeByTwoPixelsInOneStep)
{
    // Each press is 2 pixels: three Ctrl+Right move lMerci from 7 to 13 in one step, and
    // there-and-back adds up to no change and so no step. QRShape2 (3, 296 wide) can move only to
    // 301 - 296 = 5. dbQte at left 1 stops at 0. lLib3 (185, 34 high) ends 8 pixels above the
    // band's 227, so five Shift+Down presses of 2 give a height of 42, not 44.
    RunGeometryCases(
        *this, {
                   {"Ctrl+Right three times", "lMerci", keys({{2, 0}, {2, 0}, {2, 0}}), {13, 164, 270, 15}, true},
                   {"Ctrl+Up", "lMerci", keys({{0, -2}}), {7, 162, 270, 15}, true},
                   {"there and back: no step", "lMerci", keys({{0, 2}, {0, -2}}), {7, 164, 270, 15}, false},
                   {"stops at the paper's edge", "QRShape2", keys({{2, 0}, {2, 0}, {2, 0}}), {5, 67, 296, 2}, true},
                   {"stops at the band's left edge", "dbQte", keys({{-2, 0}}), {0, 0, 47, 16}, true},
                   {"an overhang goes no further", "dbQte", keys({{0, 2}}), {1, 0, 47, 16}, false},
                   {"Shift+Right twice", "lMerci", keys({{2, 0}, {2, 0}}, true), {7, 164, 274, 15}, true},
                   {"Shift+Up", "lMerci", keys({{0, -2}}, true), {7, 164, 270, 13}, true},
                   {"Shift+Down stops at the band",
                    "lLib3",
                    keys({{0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 2}}, true),
                    {7, 185, 270, 42},
                    true},
               });
}

TEST_F(LayoutEditorTest, RunsOfNudgesMergeButNotAcrossElementsOrSaves)
{
    // Expected history: presses on one element merge until another element is selected, so lMerci
    // +4, lLib3 -2 and lMerci +2 make three steps.
    load();
    editor->select(QStringLiteral("lMerci"));
    editor->nudge(2, 0);
    editor->nudge(2, 0);
    editor->select(QStringLiteral("lLib3"));
    editor->nudge(0, -2);
    editor->select(QStringLiteral("lMerci"));
    editor->nudge(2, 0);
    // three steps: lMerci by 4, lLib3, lMerci by 2
    ASSERT_TRUE(editor->undo());
    // Undoing the last step takes lMerci from 13 back to 11, its place after the first run.
    EXPECT_EQ(rect("lMerci"), QRectF(11, 164, 270, 15));
    ASSERT_TRUE(editor->undo());
    // The second undo brings lLib3 back from 183 to 185.
    EXPECT_EQ(rect("lLib3"), QRectF(7, 185, 270, 34));
    ASSERT_TRUE(editor->undo());
    EXPECT_EQ(rect("lMerci"), QRectF(7, 164, 270, 15));
    EXPECT_FALSE(editor->canUndo());

    // after a save the next nudge is a step of its own: undoing it comes back to the saved state
    editor->redo();
    // Redo restores the first step (lMerci at 11), and that state is saved, which clears the flag
    // and closes the run of nudges.
    ASSERT_TRUE(editor->save(identity));
    editor->nudge(2, 0);
    EXPECT_TRUE(editor->modified());
    ASSERT_TRUE(editor->undo());
    // The nudge after the save is its own step, so undoing it lands exactly on the saved 11 and
    // the flag clears.
    EXPECT_EQ(rect("lMerci"), QRectF(11, 164, 270, 15));
    EXPECT_FALSE(editor->modified());
    ASSERT_TRUE(editor->undo());
    // Undoing past the save goes back to 7, which differs from the saved 11, so the flag is set
    // again.
    EXPECT_TRUE(editor->modified()); // before the save
}

TEST_F(LayoutEditorTest, TypedMillimetres)
{
    // The bounds are pixel limits written in millimetres at 96 pixels to the inch: for the top,
    // 227 - 15 = 212 px gives 56.09, and for the height, 227 - 164 = 63 px gives 16.6687, shown as
    // 16.66, so each bound appears cut down to two decimals, not rounded.
    const QString outOfTop = QStringLiteral("Valeur hors limites : elle doit être comprise entre 0.00 et 56.09 mm !");
    const QString noHeight = QStringLiteral("Valeur hors limites : elle doit être comprise entre 0.27 et 16.66 mm !");
    const QString tooWide = QStringLiteral("Valeur hors limites : elle doit être comprise entre 0.27 et 77.78 mm !");
    const QString leftOut = QStringLiteral("Valeur hors limites : elle doit être comprise entre 0.00 et 8.20 mm !");
    // Worked conversions: 12.70 mm x 96 / 25.4 = 48 px; "2.659" is cut to 2.65, which gives 10.02
    // and so 10; 4.23 gives 15.99 and so 16; 0.26 gives 0.98 and so a width of 1.
    const struct {
        const char *name;
        LayoutField field;
        const char *text;
        QRectF expected;
        QString message; // empty: accepted
    } cases[] = {
        {"12.70 mm gives 48 pixels", LayoutField::Top, "12.70", {7, 48, 270, 15}, {}},
        {"a comma reads as the decimal point", LayoutField::Top, "12,70", {7, 48, 270, 15}, {}},
        {"cut to two decimals", LayoutField::Left, "2.659", {10, 164, 270, 15}, {}},
        {"height", LayoutField::Height, "4.23", {7, 164, 270, 16}, {}},
        {"the smallest width", LayoutField::Width, "0.26", {7, 164, 1, 15}, {}},
        {"not a number", LayoutField::Left, "abc", {7, 164, 270, 15}, kNotNumericMessage},
        {"empty", LayoutField::Width, "", {7, 164, 270, 15}, kNotNumericMessage},
        {"below the band", LayoutField::Top, "60", {7, 164, 270, 15}, outOfTop},
        {"above the band", LayoutField::Top, "-1", {7, 164, 270, 15}, outOfTop},
        {"no height", LayoutField::Height, "0", {7, 164, 270, 15}, noHeight},
        {"wider than the paper", LayoutField::Width, "79.90", {7, 164, 270, 15}, tooWide},
        {"off the right edge", LayoutField::Left, "8.5", {7, 164, 270, 15}, leftOut},
        {"the bound given is accepted", LayoutField::Top, "56.09", {7, 212, 270, 15}, {}},
    };
    // Each case loads afresh and types into one field of lMerci; a refused text must leave the
    // rect, the flag and the message as the table gives them.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        load();
        editor->select(QStringLiteral("lMerci"));
        const LayoutEditor::Typed r = editor->type(c.field, QString::fromUtf8(c.text));
        EXPECT_EQ(r.accepted, c.message.isEmpty());
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(rect("lMerci"), c.expected);
        EXPECT_EQ(editor->modified(), c.message.isEmpty());
        if (c.message.isEmpty()) {
            // One accepted value is one step, so a single undo returns lMerci to its loaded rect
            // with the flag clear.
            editor->undo();
            EXPECT_EQ(rect("lMerci"), QRectF(7, 164, 270, 15));
            EXPECT_FALSE(editor->modified());
        }
    }
    // the fields show millimetres with two decimals
    load();
    editor->select(QStringLiteral("lMerci"));
    // The reverse conversion with two decimals: 164 px x 25.4 / 96 = 43.39, 7 gives 1.85, 15 gives
    // 3.97, 270 gives 71.44.
    EXPECT_EQ(editor->fieldText(LayoutField::Top), QStringLiteral("43.39"));
    EXPECT_EQ(editor->fieldText(LayoutField::Left), QStringLiteral("1.85"));
    EXPECT_EQ(editor->fieldText(LayoutField::Height), QStringLiteral("3.97"));
    EXPECT_EQ(editor->fieldText(LayoutField::Width), QStringLiteral("71.44"));
    editor->deselect();
    // With no selection the fields have nothing to show.
    EXPECT_TRUE(editor->fieldText(LayoutField::Top).isEmpty());
}

TEST_F(LayoutEditorTest, FontsOfTextsOnly)
{
    load();
    editor->select(QStringLiteral("lMerci"));
    const ReportFont before = font("lMerci");
    EXPECT_EQ(before.pointSize(), 8); // Arial 11 px
    // 12 points at 96 / 72 gives the 16 pixels checked below; the family and the size change,
    // while bold stays as it was.
    ASSERT_TRUE(editor->setFont(QStringLiteral("Liberation Serif"), 12));
    EXPECT_EQ(font("lMerci").family, QStringLiteral("Liberation Serif"));
    EXPECT_EQ(font("lMerci").pointSize(), 12);
    EXPECT_EQ(font("lMerci").pixelSize, 16);
    EXPECT_TRUE(font("lMerci").bold); // the style stays
    EXPECT_TRUE(editor->modified());
    // The same font again is refused as no change, so the history still holds one step.
    EXPECT_FALSE(editor->setFont(QStringLiteral("Liberation Serif"), 12)); // no change, no step
    // Sizes of 3 and 73 are refused, as are rows of 3 and 80 points in
    // SavedRowsThatWouldNotPrintAreRefused.
    for (const int refused : {3, 73})
        EXPECT_FALSE(editor->setFont(QStringLiteral("Arial"), refused)) << refused;
    // A family of blanks only is refused.
    EXPECT_FALSE(editor->setFont(QStringLiteral("  "), 10));
    editor->undo();
    EXPECT_EQ(font("lMerci"), before);
    EXPECT_FALSE(editor->modified());

    // A shape and the barcode take no font; the refusals leave the flag clear.
    editor->select(QStringLiteral("ShpClient"));
    EXPECT_FALSE(editor->setFont(QStringLiteral("Arial"), 10));
    editor->select(QStringLiteral("QRAsBarcode1"));
    EXPECT_FALSE(editor->setFont(QStringLiteral("Arial"), 10));
    EXPECT_FALSE(editor->modified());
}

TEST_F(LayoutEditorTest, FrontAndBack)
{
    load();
    // Lists the elements of the summary band in stacking order, the last being drawn in front.
    auto order = [this] {
        QStringList names;
        for (const ReportControl *c : editor->layout().controlsOf(QStringLiteral("bdSummary")))
            names << c->name;
        return names;
    };
    const QStringList before = order();
    editor->select(QStringLiteral("lClient"));
    ASSERT_TRUE(editor->bringToFront());
    EXPECT_EQ(order().last(), QStringLiteral("lClient"));
    EXPECT_TRUE(editor->modified());
    // Sending to the back stops behind the band's shapes: lClient comes third, after QRShape17 and
    // ShpClient.
    ASSERT_TRUE(editor->sendToBack());
    // at the back, but behind the shapes of its band
    const QStringList back = order();
    EXPECT_EQ(back.mid(0, 3),
              (QStringList{QStringLiteral("QRShape17"), QStringLiteral("ShpClient"), QStringLiteral("lClient")}));
    // Two steps were made, and each undo takes back one of them, so the second restores the loaded
    // order with the flag clear.
    editor->undo();
    EXPECT_EQ(order().last(), QStringLiteral("lClient"));
    editor->undo();
    EXPECT_EQ(order(), before);
    EXPECT_FALSE(editor->modified());
    // already in front: nothing changes
    editor->select(QStringLiteral("lLib3"));
    // lLib3 is already last in its band, so the call reports no change and adds no step.
    EXPECT_FALSE(editor->bringToFront());
    EXPECT_FALSE(editor->modified());
}

TEST_F(LayoutEditorTest, SavesOneRowPerElementOfEveryBand)
{
    load();
    // A fresh load is not modified; the drag and the font change below are what make the save
    // write.
    EXPECT_FALSE(editor->modified()); // nothing to save yet
    editor->select(QStringLiteral("lMerci"));
    editor->beginDrag();
    editor->endDrag({-50, -500}); // to the band's corner: saved as 1, 1
    editor->select(QStringLiteral("lStatut"));
    ASSERT_TRUE(editor->setFont(QStringLiteral("DejaVu Sans"), 20));
    saveRow("LOLD", "1, 1, 1, 1, NULL, NULL"); // an element no longer there goes with the rest
    ASSERT_TRUE(editor->save(identity)) << responder.texts().join(u'|').toStdString();
    EXPECT_FALSE(editor->modified());

    const ReportLayout built = RptTicketLayout();
    // Save writes one row per element of the built-in layout, removes the row LOLD, and stores
    // every name in upper case.
    EXPECT_EQ(rows(), qint64(built.controls.size()));
    EXPECT_EQ(rows(QStringLiteral("COMPNAME<>UPPER(COMPNAME)")), 0);
    EXPECT_EQ(rows(QStringLiteral("COMPNAME='LOLD'")), 0);
    // The drag clamps lMerci to 0, 0 and the row holds 1, 1; no saved place or size is below 1.
    EXPECT_EQ(rows(QStringLiteral("COMPNAME='LMERCI' AND PLEFT=1 AND PTOP=1 AND PWIDTH=270 AND PHEIGHT=15")), 1);
    EXPECT_EQ(rows(QStringLiteral("COMPNAME='LSTATUT' AND FNAME='DejaVu Sans' AND FSIZE=20")), 1);
    EXPECT_EQ(rows(QStringLiteral("COMPNAME='QRSHAPE2' AND PLEFT=3 AND PTOP=67 AND PHEIGHT=2 AND PWIDTH=296")), 1);
    // fonts for the texts only; the margins of the paper (none) on every row
    EXPECT_EQ(rows(QStringLiteral("FNAME IS NULL AND FSIZE IS NULL")), 5); // the shapes and the barcode
    EXPECT_EQ(rows(QStringLiteral("COMPNAME IN ('QRSHAPE2', 'LH_1', 'QRASBARCODE1', 'SHPCLIENT', 'QRSHAPE17') AND "
                                  "FNAME IS NOT NULL")),
              0);
    // Every row gets zero margins.
    EXPECT_EQ(rows(QStringLiteral("TMARGIN=0 AND LMARGIN=0 AND RMARGIN=0 AND BMARGIN=0")), rows());
    // the columns the editor does not write stay empty
    EXPECT_EQ(rows(QStringLiteral("FSTYLE IS NULL AND TRANSPARENT IS NULL AND CAPTION IS NULL AND VISIBLE IS NULL "
                                  "AND ALIGNMENT IS NULL AND WORDWRAP IS NULL")),
              rows());
    EXPECT_EQ(rows(QStringLiteral("PLEFT<1 OR PTOP<1 OR PWIDTH<1 OR PHEIGHT<1")), 0);

    // read back as saved; another layout's rows untouched
    saveRow("LMERCI", "5, 5, 5, 5, NULL, NULL");
    // The renaming moves this row to another layout, so the reload below must ignore it and must
    // still find it there untouched.
    db.exec(QStringLiteral("UPDATE REPORT SET REPORTNAME='RPTTICKET_58' WHERE COMPNAME='LMERCI' AND PLEFT=5"));
    LayoutEditor again(*dm);
    // A second editor reads what the first saved: lMerci at 1, 1 and lStatut's 20 points.
    ASSERT_EQ(again.load(RptTicketLayout()), LayoutEditor::Loaded::Saved) << again.refusal().toStdString();
    EXPECT_EQ(again.layout().control(QStringLiteral("lMerci"))->rect(), QRectF(1, 1, 270, 15));
    EXPECT_EQ(again.layout().resolvedFont(*again.layout().control(QStringLiteral("lStatut"))).pointSize(), 20);
    EXPECT_EQ(rows(QStringLiteral("REPORTNAME='RPTTICKET_58'")), 1);
    EXPECT_TRUE(responder.messages().empty());
}

TEST_F(LayoutEditorTest, AFailingInsertLeavesThePreviousRows)
{
    load();
    editor->select(QStringLiteral("lMerci"));
    editor->nudge(2, 0);
    // The first save stores lMerci at 9, 164; this is the state the failed save must leave.
    ASSERT_TRUE(editor->save(identity));
    const qint64 saved = rows();
    // the next save fails on its way, after the delete
    alter("ALTER TABLE REPORT ADD CONSTRAINT CK_TEST_NO_LINFOS CHECK (COMPNAME <> 'LINFOS')");
    editor->nudge(0, 2);
    // The constraint rejects the LINFOS row, so the insert fails after the old rows are deleted;
    // the expected outcome is the earlier rows kept, the commit-failed message and the flag still
    // set.
    EXPECT_FALSE(editor->save(identity));
    EXPECT_TRUE(responder.saw(kCommitFailedMessage)) << responder.texts().join(u'|').toStdString();
    EXPECT_TRUE(editor->modified()); // the changes wait for another try
    EXPECT_EQ(rect("lMerci"), QRectF(9, 166, 270, 15));
    EXPECT_EQ(rows(), saved);
    // The row still holds 9, 164 from the first save, not the 166 of the failed one.
    EXPECT_EQ(rows(QStringLiteral("COMPNAME='LMERCI' AND PLEFT=9 AND PTOP=164")), 1);
    // a later commit of the connection publishes nothing of it
    ASSERT_TRUE(dm->CommitOrRestore());
    EXPECT_EQ(rows(), saved);
    EXPECT_EQ(rows(QStringLiteral("COMPNAME='LMERCI' AND PTOP=166")), 0);
}

TEST_F(LayoutEditorTest, SavingAsksTheWriteRight)
{
    right(1);
    load();
    editor->select(QStringLiteral("lMerci"));
    editor->nudge(2, 0);
    // With read right only, save does not return: it throws SilentAbort after the deny message,
    // writes no row and keeps the flag.
    EXPECT_THROW(editor->save(identity), SilentAbort);
    EXPECT_TRUE(responder.saw(kDenyWriteMessage));
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(editor->modified());
    // the manager holds every right
    identity.role = Role::Manager;
    // With the role switched to manager the same save succeeds, although the read-only row is
    // still present.
    EXPECT_TRUE(editor->save(identity));
    EXPECT_GT(rows(), 0);
}

TEST_F(LayoutEditorTest, LoadingSavedAndOriginalLayouts)
{
    saveRow("LMERCI", "20, 170, 15, 250, 'Arial', 7");
    saveRow("LNOWHERE", "1, 1, 1, 1, NULL, NULL"); // names no element: ignored
    // Rows present gives Saved; LNOWHERE names no element and is skipped without refusing the
    // load.
    ASSERT_EQ(editor->load(RptTicketLayout()), LayoutEditor::Loaded::Saved);
    EXPECT_EQ(rect("lMerci"), QRectF(20, 170, 250, 15));
    EXPECT_EQ(font("lMerci").pointSize(), 7);
    // a data field missing from the rows keeps its built-in place
    EXPECT_EQ(rect("ldbDesig"), QRectF(49, 0, 115, 16));
    EXPECT_FALSE(editor->modified());

    // a change, then the original: the history goes, and the original over saved rows is something to save
    editor->select(QStringLiteral("lMerci"));
    editor->nudge(2, 0);
    // Asking for the original discards the history and the selection; since saved rows exist and
    // differ from it, the original counts as a change.
    ASSERT_EQ(editor->load(RptTicketLayout(), true), LayoutEditor::Loaded::BuiltIn);
    EXPECT_EQ(rect("lMerci"), QRectF(7, 164, 270, 15));
    EXPECT_TRUE(editor->modified());
    EXPECT_FALSE(editor->canUndo());
    EXPECT_EQ(editor->selected(), nullptr);
    // Loading writes nothing: both inserted rows remain.
    EXPECT_EQ(rows(), 2); // the saved rows stay until saved over

    // without saved rows the original is what is saved: nothing to do
    db.exec(QStringLiteral("DELETE FROM REPORT"));
    // With no rows the original is what a reload would give, so the flag stays clear.
    editor->load(RptTicketLayout(), true);
    EXPECT_FALSE(editor->modified());
}

TEST_F(LayoutEditorTest, SavedRowsThatWouldNotPrintAreRefused)
{
    const struct {
        const char *name;
        const char *comp, *values;
    } cases[] = {
        {"off the paper", "LMERCI", "100, 164, 15, 270, 'Arial', 8"},
        {"out of its band", "LMERCI", "7, 220, 15, 270, 'Arial', 8"},
        {"a negative place", "LSTATUT", "-5, 10, 24, 285, NULL, NULL"},
        {"no width", "QRSHAPE2", "3, 67, 2, 0, NULL, NULL"},
        {"a font of 3 points", "LADR", "4, 34, 15, 285, 'Arial', 3"},
        {"a font of 80 points", "LADR", "4, 34, 15, 285, 'Arial', 80"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db.exec(QStringLiteral("DELETE FROM REPORT"));
        saveRow(c.comp, c.values);
        // Each bad row refuses the load and gives a reason in refusal().
        ASSERT_EQ(editor->load(RptTicketLayout()), LayoutEditor::Loaded::Refused);
        EXPECT_FALSE(editor->refusal().isEmpty());
        // the built-in layout, ready to be saved over the bad rows
        for (const ReportControl &b : RptTicketLayout().controls)
            EXPECT_EQ(editor->layout().control(b.name)->rect(), b.rect()) << b.name.toStdString();
        // The built-in layout replaces the bad rows and is marked modified, so a save writes over
        // them.
        EXPECT_TRUE(editor->modified());
    }
    // Saving over the last bad row makes the rows readable: a new editor loads them as Saved, not
    // modified.
    ASSERT_TRUE(editor->save(identity));
    LayoutEditor again(*dm);
    EXPECT_EQ(again.load(RptTicketLayout()), LayoutEditor::Loaded::Saved);
    EXPECT_FALSE(again.modified());

    // a table that cannot be read
    alter("ALTER TABLE REPORT DROP FSIZE");
    // With FSIZE dropped the rows cannot be read, so the load is refused and the built-in layout
    // is left to be saved.
    EXPECT_EQ(again.load(RptTicketLayout()), LayoutEditor::Loaded::Refused);
    EXPECT_TRUE(again.modified());
}
