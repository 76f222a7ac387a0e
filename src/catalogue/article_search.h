#pragma once
// The article search of the sales counter: the rows of FART whose designation,
// reference or price (as text) begins with, contains or ends with the typed
// text, and what is sent to the counter's entry. No window here.

#include "db/firebird/fb.h"
#include "global/money.h"

#include <QString>

#include <functional>
#include <optional>

class TDM;

enum class SearchMode { BeginsWith, Contains, EndsWith };

// The mode kept in TILO.INI as three flags (radio buttons set in order: the
// last one set wins); none set searches as begins-with.
SearchMode SearchModeOf(bool begin, bool having, bool ending);

class ArticleSearch {
public:
    ArticleSearch(SearchMode mode, QString text) : mode_(mode), text_(std::move(text)) {}

    SearchMode mode() const { return mode_; }
    const QString &text() const { return text_; }
    // An empty text searches nothing: the previous result stays.
    bool isEmpty() const { return text_.isEmpty(); }

    // Without ORDER BY. A comparison that cannot match is left out (the price
    // for a text no price holds, the capitals when they are what was typed);
    // the values go in as parameters.
    QString select() const;
    static QString orderBy();
    fb::Params params() const;
    // The pattern of a mode around the typed text, its wildcards escaped.
    static QString pattern(SearchMode mode, const QString &text);

private:
    SearchMode mode_;
    QString text_;
};

// The entry of the sales counter, given by the application: the code and the
// quantity go in as if typed and confirmed there (pricing, merging, messages).
using SendToCounter = std::function<void(const QString &code, Money quantity)>;

// The code to send for a result row. An article without a code gets one when
// the user accepts ("Le Code barre de l'article est manquant !..."): generated,
// stored and committed first. Nothing when declined or not stored.
std::optional<QString> CodeToSend(TDM &dm, int idArt, const QString &codeB);
