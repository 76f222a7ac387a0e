#pragma once
// TfrmArticle ("Fiche Article"): creates, changes and deletes one article and
// its picture. The rules are ArticleStore's; the form holds the fields, the
// mode and the picture of a new article until it is saved.

#include "catalogue/articles.h"
#include "catalogue/catalogue_services.h"

#include <QDialog>

#include <functional>
#include <optional>

class MoneyEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmArticle : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Browse, Insert, Modify }; // "B", "I", "M"

    // Shows the article `idArt`, the first one when it is not found.
    TfrmArticle(CatalogueServices &services, int idArt, QWidget *parent = nullptr);

    Mode mode() const { return mode_; }
    int currentId() const { return idArt_; }
    ArticleStore &store() { return store_; }
    QLineEdit *edCode_B() const { return edCode_B_; }
    QComboBox *cbFamille() const { return cbFamille_; }
    QPlainTextEdit *edDesig() const { return edDesig_; }
    QLineEdit *edUM() const { return edUM_; }
    MoneyEdit *edP_Vente() const { return edP_Vente_; }
    QCheckBox *chkFavoris() const { return chkFavoris_; }
    QLabel *imgArticle() const { return imgArticle_; }
    QAction *action(const QString &name) const;
    QString statusText(int panel) const;

    // Commands (toolbar, pop-up menu and keys land here).
    void newArticle();
    void modify();
    void deleteArticle();
    bool save(); // true when saved
    void cancel();
    void find(const QString &code);
    void loadPicture(const QString &path);
    void clearPicture();
    void editFamilies();
    void selectFamily(qint64 idFam);

    // The family editor opened by the family button (tests answer it);
    // by default the lookup list of FFAM, modally.
    void setFamilyEditor(std::function<void()> editor) { familyEditor_ = std::move(editor); }

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showArticle(int idArt);
    void showRecord(const std::optional<ArticleRecord> &r);
    void showPicture(const QByteArray &bytes);
    void setMode(Mode m);
    void loadFamilies();
    void focus(ArticleField f);
    ArticleRecord fields() const;

    CatalogueServices &s_;
    ArticleStore store_;
    int idArt_ = -1;
    int shownBefore_ = -1; // the article shown when an insert began
    Mode mode_ = Mode::Browse;
    bool catalogueEmpty_ = true;
    std::optional<PictureFile> newPicture_; // of an article not saved yet
    std::function<void()> familyEditor_;

    QWidget *pnlFields_ = nullptr;
    QLineEdit *edCode_B_ = nullptr;
    QComboBox *cbFamille_ = nullptr;
    QPushButton *btnFamille_ = nullptr;
    QPlainTextEdit *edDesig_ = nullptr;
    QLineEdit *edUM_ = nullptr;
    MoneyEdit *edP_Vente_ = nullptr;
    QCheckBox *chkFavoris_ = nullptr;
    QLabel *imgArticle_ = nullptr;
    QList<QLabel *> status_;
};
