/*
 * The common base of the ticket and purchase editors. It builds the named menu commands, the tool
 * buttons that follow them, the lines grid, the footer and the status bar. It loads the current
 * document's lines through a ListQuery and ListModel pair, and runs line adds and edits through
 * TfrmAddArt and TfrmQte before reloading through the subclass's showDocument. Every command body
 * goes through guarded. The mode in mode_ ('B' browse, 'I' or 'E' editing) decides which commands
 * are enabled and what Escape and closing do.
 */
#include "documents/document_editor.h"

#include "db/dm.h"
#include "db/guard.h"
#include "documents/add_art.h"
#include "documents/document_services.h"
#include "documents/qte.h"
#include "global/messages.h"
#include "global/regional.h"
#include "global/window_helpers.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

DocumentEditor::DocumentEditor(DocumentServices &services, LineColumns columns, QWidget *parent)
    : QDialog(parent), s_(services), columns_(columns)
{
}

DocumentEditor::~DocumentEditor()
{
    // The grid is a child widget and is destroyed only after this class's members, so it is
    // detached from linesModel_ before that model goes away.
    if (grid_)
        grid_->setModel(nullptr);
}

void DocumentEditor::guarded(const std::function<void()> &body)
{
    // Each command body runs inside GuardDb on the document connection, so an error or an
    // abandoned command (requireWrite) ends only that command.
    GuardDb(s_.dm.connection(), body);
}

// ---- building -----------------------------------------------------------------------------

QAction *DocumentEditor::addCommand(QMenu *menu, const char16_t *name, const char16_t *caption,
                                    std::function<void()> fn, const QList<QKeySequence> &keys)
{
    QAction *a = menu->addAction(QString::fromUtf16(caption));
    // The object name is how buildToolBar and enableCommands find this action again.
    a->setObjectName(QString::fromUtf16(name));
    if (!keys.isEmpty()) {
        a->setShortcuts(keys);
        // WindowShortcut lets the keys work wherever the focus is inside the editor window.
        a->setShortcutContext(Qt::WindowShortcut);
    }
    // fn is moved into the lambda, so the action owns its body for as long as it lives.
    connect(a, &QAction::triggered, this, [this, fn = std::move(fn)] { guarded(fn); });
    return a;
}

QPushButton *DocumentEditor::toolButton(QWidget *parent, const char16_t *name, const char16_t *caption)
{
    auto *b = new QPushButton(QString::fromUtf16(caption), parent);
    b->setObjectName(QString::fromUtf16(name));
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void DocumentEditor::buildToolBar(QVBoxLayout *root, const char16_t *newCaption,
                                  std::initializer_list<CommandButton> extra)
{
    // Each button is bound to its action by name through findChild, so the menu commands named
    // here and in `extra` must be added with addCommand before the tool bar is built.
    std::vector<CommandButton> buttons = {
        {u"btnNouveau", newCaption, u"mnNouveau"},           {u"btnModifier", u"Modifier", u"mnModifier"},
        {u"btnSupprimer", u"Supprimer", u"mnSupprimer"},     {u"btnEnregistrer", u"Enregistrer", u"mnEnregistrer"},
        {u"btnAnnuler", u"Annuler", u"mnAnnuler"},           {u"btnChercher", u"Chercher", u"mnChercher"},
        {u"btnAjouterLigne", u"Ajouter", u"mnAjouterLigne"},
    };
    buttons.insert(buttons.end(), extra.begin(), extra.end());
    auto *tools = new QHBoxLayout;
    for (const CommandButton &b : buttons) {
        QPushButton *p = toolButton(this, b.name, b.caption);
        QAction *a = findChild<QAction *>(QString::fromUtf16(b.action));
        connect(p, &QPushButton::clicked, a, &QAction::trigger);
        // The button copies its action's enabled state whenever that state changes, so
        // enableCommands drives both the menu and the tool bar.
        connect(a, &QAction::changed, p, [p, a] { p->setEnabled(a->isEnabled()); });
        tools->addWidget(p);
    }
    QPushButton *btnArticles = toolButton(this, u"btnArticles", u"A&rticles");
    connect(btnArticles, &QPushButton::clicked, this, [this] {
        // When browseArticles is not set, the button does nothing.
        if (s_.browseArticles)
            guarded([this] { s_.browseArticles(this); });
    });
    tools->addWidget(btnArticles);
    tools->addStretch();
    QPushButton *btnFermer = toolButton(this, u"btnFermer", u"&Fermer");
    // Closing through close() sends "Fermer" through closeEvent and its unsaved-changes question.
    connect(btnFermer, &QPushButton::clicked, this, &QWidget::close);
    tools->addWidget(btnFermer);
    root->addLayout(tools);
}

void DocumentEditor::buildLinesGrid(QVBoxLayout *root)
{
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("grdLines"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid is read-only. A line changes only through TfrmQte, which the double click below
    // opens.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->setWordWrap(false);
    connect(grid_, &QTableView::doubleClicked, this, [this] { guarded([this] { modifyLine(); }); });
    root->addWidget(grid_, 1);
}

void DocumentEditor::buildFooter(QVBoxLayout *root, const QString &totalCaption)
{
    auto *foot = new QHBoxLayout;
    foot->addWidget(new QLabel(QStringLiteral("Stock : "), this));
    lStock_ = new QLabel(this);
    lStock_->setObjectName(QStringLiteral("lStock"));
    lStock_->setMinimumWidth(90);
    lStock_->setFrameShape(QFrame::Box);
    foot->addWidget(lStock_);
    foot->addStretch();
    foot->addWidget(new QLabel(totalCaption, this));
    lTot_ = new QLabel(this);
    lTot_->setObjectName(QStringLiteral("lTot"));
    lTot_->setMinimumWidth(140);
    lTot_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = lTot_->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    lTot_->setFont(f);
    foot->addWidget(lTot_);
    root->addLayout(foot);
}

void DocumentEditor::buildStatusBar(QVBoxLayout *root, int panels)
{
    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    for (int i = 0; i < panels; ++i) {
        auto *l = new QLabel(status);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // Only the last panel stretches. openLines writes the article count to panel 3, so
        // `panels` must be at least 4.
        status->addWidget(l, i == panels - 1 ? 1 : 0);
        status_ << l;
    }
    root->addWidget(status);
    // Panels 0 to 2 are filled once here: the user, the business year and today's date.
    status_[0]->setText(s_.userName());
    status_[1]->setText(QString::number(s_.businessYear));
    status_[2]->setText(FormatDate(s_.clock.today()));
}

void DocumentEditor::enableCommands(std::initializer_list<std::pair<const char16_t *, bool>> states)
{
    for (const auto &[name, on] : states)
        if (QAction *a = findChild<QAction *>(QString::fromUtf16(name)))
            a->setEnabled(on);
}

void DocumentEditor::enableEditorCommands(bool searchable)
{
    // For example, in mode 'B' with id_ 12 and no lines, "Modifier" and "Ajouter" are enabled,
    // while "mnModifLigne" and "mnSupprLigne" stay disabled.
    const bool shown = mode_ == u'B' && id_ >= 0;
    const bool withLines = shown && hasLines();
    enableCommands({
        {u"mnNouveau", mode_ == u'B'},
        {u"mnModifier", shown},
        {u"mnSupprimer", shown},
        {u"mnEnregistrer", editing()},
        {u"mnAnnuler", editing()},
        {u"mnChercher", searchable},
        {u"mnAjouterLigne", shown},
        {u"mnModifLigne", withLines},
        {u"mnSupprLigne", withLines},
    });
}

// ---- lines --------------------------------------------------------------------------------

void DocumentEditor::openLines(const QString &sql, std::vector<ListColumn> columns)
{
    // The grid lets go of the model first, and the model is released before the query it was built
    // on.
    grid_->setModel(nullptr);
    linesModel_.reset();
    linesQuery_.reset();
    if (id_ < 0) {
        status_[3]->setText(QStringLiteral("0 Articles"));
        showStock();
        return;
    }
    // The count is taken before `columns` is moved into the query.
    const int count = int(columns.size());
    linesQuery_ = std::make_unique<ListQuery>(
        s_.dm.connection(), sql, std::move(columns),
        std::vector<ListSortKey>{{QStringLiteral("NUM"), QStringLiteral("D.NUM, D.ID_ART")}},
        QStringList{QStringLiteral("NUM")});
    linesQuery_->setParameter(QStringLiteral("ID_FACT"), id_);
    linesModel_ = std::make_unique<ListModel>(*linesQuery_);
    linesModel_->open();
    // Every row is fetched, so rowCount gives the full line count and selectLine can reach any
    // line.
    while (linesModel_->canFetchMore({}))
        linesModel_->fetchMore({});
    grid_->setModel(linesModel_.get());
    for (int c = columns_.firstHidden; c < count; ++c)
        grid_->setColumnHidden(c, true);
    // setModel gives the grid a new selection model, so the stock box is hooked up again on each
    // open.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { showStock(); });
    if (linesModel_->rowCount() > 0)
        grid_->setCurrentIndex(linesModel_->index(0, columns_.desig));
    status_[3]->setText(QString::number(linesModel_->rowCount()) + QStringLiteral(" Articles"));
    // Called with nullptr to apply the column widths for the new model without a real resize.
    resizeEvent(nullptr);
    showStock();
}

int DocumentEditor::currentLineRow() const
{
    const QModelIndex i = grid_->currentIndex();
    return linesModel_ && i.isValid() ? i.row() : -1;
}

void DocumentEditor::selectLine(int num)
{
    // If no line has that NUM, the current line stays as it was.
    for (int i = 0; linesModel_ && i < linesModel_->rowCount(); ++i)
        if (linesQuery_->integer(i, columns_.num) == num)
            grid_->setCurrentIndex(linesModel_->index(i, columns_.desig));
}

void DocumentEditor::showStock()
{
    const int row = currentLineRow();
    if (row < 0) {
        lStock_->clear();
        return;
    }
    const Money stock = linesQuery_->money(row, columns_.stock);
    lStock_->setText(stock.format(2));
    QPalette p = lStock_->palette();
    p.setColor(QPalette::WindowText,
               linesQuery_->money(row, columns_.alert) < stock ? QColor(Qt::black) : QColor(Qt::red));
    lStock_->setPalette(p);
}

void DocumentEditor::markLine(bool on)
{
    // The style sheet colours only the selected item, which is the current line because selection
    // is single-row.
    grid_->setStyleSheet(on ? QStringLiteral("QTableView::item:selected { background: red; color: white; }")
                            : QString());
}

void DocumentEditor::addLine()
{
    // Lines change only in browse mode on a stored document. requireWrite abandons the command
    // without the write right.
    if (mode_ != u'B' || id_ < 0)
        return;
    requireWrite();
    // The chooser is modal and can add several lines before it closes. The document is reread
    // whether or not anything was written.
    TfrmAddArt chooser(s_, lineContext(), this);
    chooser.exec();
    if (chooser.linesWritten() > 0)
        wrote_ = true;
    showDocument(id_);
}

void DocumentEditor::modifyLine()
{
    const int row = currentLineRow();
    if (mode_ != u'B' || id_ < 0 || row < 0)
        return;
    requireWrite();
    QteRequest r;
    r.insert = false;
    r.num = int(linesQuery_->integer(row, columns_.num));
    r.idArt = int(linesQuery_->integer(row, columns_.idArt));
    r.stock = linesQuery_->money(row, columns_.stock);
    // The old quantity goes with the request so that CheckLineQuantity weighs only the increase
    // against the stock.
    r.oldQuantity = linesQuery_->money(row, columns_.quantity);
    r.quantity = r.oldQuantity;
    r.unitPrice = linesQuery_->money(row, columns_.unitPrice);
    // The caption is the article id, " - " and the trimmed designation.
    r.caption = QString::number(r.idArt) + QStringLiteral(" - ") + linesQuery_->text(row, columns_.desig).trimmed();
    TfrmQte qte(s_, lineContext(), r, this);
    qte.exec();
    if (qte.written() == LineWrite::Saved)
        wrote_ = true;
    // The reload moves the current line, so the line just edited is selected again by its NUM.
    showDocument(id_);
    selectLine(r.num);
}

// ---- keys, closing, placement -------------------------------------------------------------

void DocumentEditor::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F6) {
        // calendarOpen_ keeps a second F6 from opening another picker while the first one is still
        // open.
        if (!calendarOpen_ && s_.pickDate) {
            calendarOpen_ = true;
            s_.pickDate(s_.clock.today(), this);
            calendarOpen_ = false;
        }
        return;
    }
    // Return and Enter never reach QDialog, so they cannot close or accept the editor.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(e);
}

void DocumentEditor::reject()
{
    // Escape cancels the edits while that is possible, else closes
    if (mode_ != u'B') {
        guarded([this] { cancelEdits(); });
        return;
    }
    QDialog::reject();
}

bool DocumentEditor::closeQuestion()
{
    if (mode_ == u'B')
        return true;
    switch (ShowMessageWindow(QStringLiteral("Les informations modifiées n'ont pas été enregistrées !\r"
                                             "Voulez-vous les enregistrer maintenant ?"),
                              mkConfirmation, mbYesNoCancel)) {
    case mrYes:
        guarded([this] { save(); });
        // After "Yes" the edits are saved but the window stays open. A second close then finds
        // browse mode, provided the save succeeded.
        return false;
    case mrNo:
        return true;
    default:
        return false;
    }
}

void DocumentEditor::closeEvent(QCloseEvent *e)
{
    if (!closeQuestion()) {
        e->ignore();
        return;
    }
    // Browse mode is forced so that reject closes instead of cancelling the edits. reject ends in
    // done, which saves the placement.
    mode_ = u'B';
    QDialog::reject();
    e->accept();
}

void DocumentEditor::done(int r)
{
    // The placement is saved only after it was restored on a first show.
    if (placed_)
        SaveFormPlacement(*this, s_.ini);
    QDialog::done(r);
}

void DocumentEditor::resizeEvent(QResizeEvent *e)
{
    if (e)
        QDialog::resizeEvent(e);
    if (!linesModel_)
        return;
    // the designation takes what the other columns leave
    const int widths[] = {40, 110, 0, 90, 100, 110};
    int others = 0;
    for (int c = 0; c < 6; ++c)
        if (c != columns_.desig) {
            grid_->setColumnWidth(c, widths[c]);
            others += widths[c];
        }
    grid_->setColumnWidth(columns_.desig, std::max(80, width() - others - 38));
}

void DocumentEditor::showEvent(QShowEvent *e)
{
    // The placement is restored on the first show only, so later shows keep the user's layout.
    if (!placed_) {
        placed_ = true;
        RestoreFormPlacement(*this, s_.ini);
    }
    QDialog::showEvent(e);
}
