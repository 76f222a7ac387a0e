#include "catalogue/article_search.h"

#include "db/dm.h"
#include "db/like_pattern.h"
#include "global/messages.h"

#include <QRegularExpression>

SearchMode SearchModeOf(bool begin, bool having, bool ending)
{
    // the three radio buttons are set in this order: the last flag set wins
    if (ending)
        return SearchMode::EndsWith;
    if (having)
        return SearchMode::Contains;
    if (begin)
        return SearchMode::BeginsWith;
    return SearchMode::BeginsWith;
}

QString ArticleSearch::select() const
{
    // :TYPED is the text as typed, :UPPER in capitals (designations are stored
    // in capitals); the price is compared through its text ("12" finds 120.00).
    const QString e = kLikeEscapeClause;
    const bool capitals = text_.toUpper() != text_;
    static const QRegularExpression priceText(QStringLiteral("^[0-9.-]+$"));
    QStringList either;
    either << QStringLiteral("DESIG LIKE :TYPED") + e;
    if (capitals)
        either << QStringLiteral("DESIG LIKE :UPPER") + e;
    if (priceText.match(text_).hasMatch())
        either << QStringLiteral("CAST(P_VENTE AS VARCHAR(24)) LIKE :TYPED") + e;
    either << QStringLiteral("REF LIKE :TYPED") + e;
    if (capitals)
        either << QStringLiteral("REF LIKE :UPPER") + e;
    return QStringLiteral("SELECT ID_ART, CODE_B, DESIG, P_VENTE, TVA, REF, P_HA, QT_ST FROM FART WHERE ") +
           either.join(QStringLiteral(" OR "));
}

QString ArticleSearch::orderBy()
{
    // the first twenty characters of the designation, then the rest of it: the
    // index of the designation gives the first rows without sorting them all
    return QStringLiteral("DESIG");
}

QString ArticleSearch::pattern(SearchMode mode, const QString &text)
{
    const QString t = EscapeLike(text);
    switch (mode) {
    case SearchMode::BeginsWith:
        return t + u'%';
    case SearchMode::Contains:
        return u'%' + t + u'%';
    case SearchMode::EndsWith:
        return u'%' + t;
    }
    return t + u'%';
}

fb::Params ArticleSearch::params() const
{
    return {{QStringLiteral("TYPED"), pattern(mode_, text_)},
            {QStringLiteral("UPPER"), pattern(mode_, text_.toUpper())}};
}

std::optional<QString> CodeToSend(TDM &dm, int idArt, const QString &codeB)
{
    const QString code = codeB.trimmed();
    if (!code.isEmpty())
        return code;
    if (ShowMessageWindow(QStringLiteral("Le Code barre de l'article est manquant !\rVoulez-vous que Tilo le génère ?"),
                          mkConfirmation, mbYesNo) != mrYes)
        return std::nullopt;
    fb::Connection &db = dm.connection();
    fb::UnitOfWork work(db);
    const QString generated = dm.NewArticleBarcode();
    auto st = db.cached(QStringLiteral("UPDATE FART SET CODE_B=:CODE_B WHERE ID_ART=:ID_ART"));
    st.setString(QStringLiteral("CODE_B"), generated).setInt(QStringLiteral("ID_ART"), idArt);
    st.execute();
    if (st.affectedRows() == 0) {
        ShowMessageWindow(QStringLiteral("Cet article a été supprimé sur un autre poste !"), mkError, mbOKOnly);
        return std::nullopt;
    }
    if (!dm.CommitOrRestore(work))
        return std::nullopt;
    return generated;
}
