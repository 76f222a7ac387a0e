#pragma once
// The list model of a document list as its grid shows it: the party's name
// in the name column and refunds (a negative amount) on their colour.

#include "db/list_model.h"
#include "documents/document_list.h"

#include <QIdentityProxyModel>

#include <memory>

class DocumentListModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    static constexpr qint64 kRefundColour = 11200507;

    explicit DocumentListModel(DocumentList &list, QObject *parent = nullptr);
    ~DocumentListModel() override;

    DocumentList &list() const { return list_; }
    ListModel &rows() const { return *model_; }
    // Runs the list's query again from its first row.
    void open();
    // Takes the list's new query (after a filter, a cancel or a sort), `old`
    // being the one the grid showed until now; then opens it.
    void replace(std::unique_ptr<ListQuery> old);
    // The row of a document, fetching on until it comes; -1 when not listed.
    int rowOf(qint64 idFact);
    qint64 idFact(int row) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    DocumentList &list_;
    std::unique_ptr<ListModel> model_;
    int partyColumn_;
    int amountColumn_;
};
