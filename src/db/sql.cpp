/*
 * Implements the SQL console dialog: an editor for statements or scripts, a grid showing the rows
 * of an opened query, and a four-panel status bar timing each run. Open, Exec and SqlProc hand the
 * editor text to a SqlConsole inside timed(), which records start, end and elapsed time; Open and
 * Exec also append the text to a SqlHistory that the < and > buttons walk. The ListModel shown in
 * the grid is rebuilt on each Open and is taken off the view before it is destroyed.
 */
#include "db/sql.h"

#include "db/dm.h"
#include "db/guard.h"
#include "global/busy_cursor.h"
#include "global/messages.h"

#include <QAction>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTime>
#include <QVBoxLayout>

namespace {

// Buttons never take the keyboard focus, so clicking one leaves the focus where it was, usually
// the editor.
QPushButton *button(QWidget *parent, const char16_t *name, const QString &caption, const char16_t *hint = nullptr)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromUtf16(name));
    if (hint)
        b->setToolTip(QString::fromUtf16(hint));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TfrmSql::TfrmSql(TDM &dm, QString programFolder, QWidget *parent)
    : QDialog(parent), dm_(dm), programFolder_(std::move(programFolder)), console_(dm)
{
    setObjectName(QStringLiteral("frmSql"));
    setWindowTitle(QStringLiteral("SQL"));
    resize(820, 600);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);

    auto *tools = new QHBoxLayout;
    btnOpen_ = button(this, u"btnOpen", QStringLiteral("Open"));
    btnExec_ = button(this, u"btnExec", QStringLiteral("Exec"));
    btnSqlProc_ = button(this, u"btnSqlProc", QStringLiteral("SqlProc"));
    // hint is optional: only the < and > buttons get a tooltip.
    btnPrior_ = button(this, u"btnPrior", QStringLiteral("<"), u"Localiser la PPO précédente");
    btnNext_ = button(this, u"btnNext", QStringLiteral(">"), u"Localiser la PPO suivante");
    for (QPushButton *b : {btnOpen_, btnExec_, btnSqlProc_, btnPrior_, btnNext_})
        tools->addWidget(b);
    tools->addStretch();
    root->addLayout(tools);

    auto *split = new QSplitter(Qt::Vertical, this);
    Memo1_ = new QPlainTextEdit(split);
    Memo1_->setObjectName(QStringLiteral("Memo1"));
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    Memo1_->setFont(mono);
    Memo1_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter sits on the viewport, which receives the editor's mouse events, so eventFilter
    // can catch a double-click.
    Memo1_->viewport()->installEventFilter(this);
    grid_ = new QTableView(split);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    root->addWidget(split, 1);

    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    // Panel 0 is not written in this file; timed() fills panels 1 to 3.
    for (int i = 0; i < 4; ++i) {
        auto *l = new QLabel(bar);
        l->setMinimumWidth(110);
        bar->addWidget(l);
        status_ << l;
    }
    root->addWidget(bar);

    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    mnOpen_ = popup->addAction(QStringLiteral("Ouvrir"), this, [this] { btnOpenClick(); });
    mnExec_ = popup->addAction(QStringLiteral("Exécuter"), this, [this] { btnExecClick(); });
    mnProc_ = popup->addAction(QStringLiteral("Processor"), this, [this] { btnSqlProcClick(); });
    popup->addSeparator();
    popup->addAction(QStringLiteral("Charger un fichier"), this, [this] { loadFile(); });
    connect(Memo1_, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &p) { popup->exec(Memo1_->mapToGlobal(p)); });

    connect(btnOpen_, &QPushButton::clicked, this, [this] { btnOpenClick(); });
    connect(btnExec_, &QPushButton::clicked, this, [this] { btnExecClick(); });
    connect(btnSqlProc_, &QPushButton::clicked, this, [this] { btnSqlProcClick(); });
    connect(btnPrior_, &QPushButton::clicked, this, [this] { btnPriorClick(); });
    connect(btnNext_, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(Memo1_, &QPlainTextEdit::textChanged, this, [this] { updateCommands(); });

    chooseFile_ = [](QWidget *p, const QString &folder) {
        return QFileDialog::getOpenFileName(p, QString(), folder,
                                            QStringLiteral("Text files (*.txt);;All files (*.*)"));
    };
    updateCommands();
}

TfrmSql::~TfrmSql()
{
    // the view lets go of the model before the query behind it goes
    grid_->setModel(nullptr);
    model_.reset();
}

QString TfrmSql::statusText(int panel) const
{
    // An out-of-range panel gives an empty string instead of indexing past the list.
    return panel >= 0 && panel < status_.size() ? status_[panel]->text() : QString();
}

void TfrmSql::updateCommands()
{
    // Text of blanks only counts as empty and disables the three run commands on both buttons and
    // menu; the history buttons follow the history alone.
    const bool text = !Memo1_->toPlainText().trimmed().isEmpty();
    for (QPushButton *b : {btnOpen_, btnExec_, btnSqlProc_})
        b->setEnabled(text);
    for (QAction *a : {mnOpen_, mnExec_, mnProc_})
        a->setEnabled(text);
    btnPrior_->setEnabled(history_.canPrior());
    btnNext_->setEnabled(history_.canNext());
}

template <typename F> void TfrmSql::timed(F &&body)
{
    const QTime start = QTime::currentTime();
    QElapsedTimer clock;
    clock.start();
    // Start and end are clock times to the millisecond, and panel 3 the elapsed seconds: 1234 ms
    // shows "1.234 s".
    status_[1]->setText(start.toString(QStringLiteral("HH:mm:ss.zzz")));
    {
        BusyCursor busy;
        // The body runs through GuardDb on the module's connection under a busy cursor; the end
        // time is written after it returns.
        GuardDb(dm_.connection(), body);
    }
    status_[2]->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")));
    status_[3]->setText(QString::number(double(clock.elapsed()) / 1000.0, 'f', 3) + QStringLiteral(" s"));
    // Called after each run so the history buttons reflect any text just appended.
    updateCommands();
}

void TfrmSql::btnOpenClick()
{
    const QString text = Memo1_->toPlainText();
    if (text.trimmed().isEmpty())
        return;
    timed([&] {
        history_.append(text);
        // The old model leaves the view and is destroyed before the new query opens.
        grid_->setModel(nullptr);
        model_.reset();
        ListQuery *q = console_.open(text);
        // When the console gives no query the grid stays without a model.
        if (!q)
            return;
        model_ = std::make_unique<ListModel>(*q);
        model_->setBatchSize(100);
        grid_->setModel(model_.get());
        model_->open();
        // fetchMore is skipped when the model has nothing more to read.
        if (model_->canFetchMore({}))
            model_->fetchMore({}); // the first rows at once; the rest as the grid scrolls
    });
}

void TfrmSql::btnExecClick()
{
    const QString text = Memo1_->toPlainText();
    if (text.trimmed().isEmpty())
        return;
    timed([&] {
        history_.append(text);
        console_.exec(text);
    });
}

void TfrmSql::btnSqlProcClick()
{
    const QString text = Memo1_->toPlainText();
    if (text.trimmed().isEmpty())
        return;
    // Unlike Open and Exec, a script run is not added to the history.
    timed([&] { console_.runScript(text); });
}

void TfrmSql::btnPriorClick()
{
    // The guard repeats the button's enabled state, so a direct call at either end of the history
    // does nothing.
    if (!history_.canPrior())
        return;
    Memo1_->setPlainText(history_.prior());
    updateCommands();
}

void TfrmSql::btnNextClick()
{
    if (!history_.canNext())
        return;
    Memo1_->setPlainText(history_.next());
    updateCommands();
}

void TfrmSql::loadFile()
{
    const QString name = chooseFile_ ? chooseFile_(this, programFolder_) : QString();
    // A cancelled chooser or a name that is not a regular file leaves the editor untouched.
    if (name.isEmpty() || !QFileInfo(name).isFile())
        return;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowMessageWindow(QStringLiteral("Mauvais format de fichier !"), mkError, mbOKOnly);
        return;
    }
    // At most 16,777,216 bytes (16 MiB) are read, and the text is decoded as UTF-8.
    const QByteArray bytes = f.read(16 * 1024 * 1024);
    // a script is text: a NUL byte says it is something else
    if (bytes.contains('\0')) {
        ShowMessageWindow(QStringLiteral("Mauvais format de fichier !"), mkError, mbOKOnly);
        return;
    }
    Memo1_->setPlainText(QString::fromUtf8(bytes));
}

bool TfrmSql::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo1_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        loadFile();
        // The double-click is consumed, so the editor's own double-click handling does not run
        // after the load.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
