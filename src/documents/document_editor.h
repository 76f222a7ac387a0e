#pragma once
// What the ticket editor and the purchase editor have in common: the edit
// modes, the lines grid with its stock box, total and status bar, the line
// commands through TfrmAddArt and TfrmQte, the keys (F6, Enter, Escape), the
// close question and the window placement.

#include "db/list_model.h"
#include "documents/document_lines.h"

#include <QDialog>
#include <QKeySequence>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QVBoxLayout;
struct DocumentServices;

class DocumentEditor : public QDialog {
    Q_OBJECT
public:
    // Where the lines grid keeps what the editor reads back by position.
    struct LineColumns {
        int num, desig, quantity, unitPrice, idArt, stock, alert;
        int firstHidden; // this column and those after it are not shown
    };

    ~DocumentEditor() override;

    QChar mode() const { return mode_; }
    int currentId() const { return id_; }
    // Whether anything was written while the editor was open.
    bool wrote() const { return wrote_; }
    QTableView *lines() const { return grid_; }

    // The commands both editors run alike.
    virtual bool save() = 0;
    virtual void cancelEdits() = 0;
    void addLine();
    void modifyLine();

protected:
    struct CommandButton {
        const char16_t *name, *caption, *action;
    };

    DocumentEditor(DocumentServices &services, LineColumns columns, QWidget *parent);

    // Shows the document `idFact` (-1: none) in browse mode.
    virtual void showDocument(int idFact) = 0;
    // The current document, for the line dialogs.
    virtual DocumentContext lineContext() const = 0;
    // Abandons the command with the security alert without the write right.
    virtual void requireWrite() = 0;

    void guarded(const std::function<void()> &body);
    bool editing() const { return mode_ == u'I' || mode_ == u'E'; }

    // ---- building
    QAction *addCommand(QMenu *menu, const char16_t *name, const char16_t *caption, std::function<void()> fn,
                        const QList<QKeySequence> &keys = {});
    static QPushButton *toolButton(QWidget *parent, const char16_t *name, const char16_t *caption);
    // The buttons of the editors' commands ("btnNouveau" captioned `newCaption`), then `extra`, each
    // following the enabled state of its command, "A&rticles", and "&Fermer" on the right.
    void buildToolBar(QVBoxLayout *root, const char16_t *newCaption, std::initializer_list<CommandButton> extra = {});
    void buildLinesGrid(QVBoxLayout *root);
    void buildFooter(QVBoxLayout *root, const QString &totalCaption);
    void buildStatusBar(QVBoxLayout *root, int panels);
    void enableCommands(std::initializer_list<std::pair<const char16_t *, bool>> states);
    // The commands of both editors from the mode, "Chercher" with them when `searchable`.
    void enableEditorCommands(bool searchable);

    // ---- lines
    // Opens `sql` (with :ID_FACT) for the current document, every row fetched; none without a document.
    void openLines(const QString &sql, std::vector<ListColumn> columns);
    int currentLineRow() const;
    void selectLine(int num);
    bool hasLines() const { return linesModel_ && linesModel_->rowCount() > 0; }
    void showStock();
    // The current line drawn on red while its deletion is asked.
    void markLine(bool on);

    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;
    void done(int r) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;

    DocumentServices &s_;
    int id_ = -1;
    QChar mode_ = u'B';
    bool wrote_ = false;

    std::unique_ptr<ListQuery> linesQuery_;
    std::unique_ptr<ListModel> linesModel_;
    QTableView *grid_ = nullptr;
    QLabel *lTot_ = nullptr;
    QLabel *lStock_ = nullptr;
    QList<QLabel *> status_;

private:
    bool closeQuestion(); // true when the window may close

    LineColumns columns_;
    bool placed_ = false;
    bool calendarOpen_ = false;
};
