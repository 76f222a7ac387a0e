/*
 * Presents the rows of the list's current ListQuery to the grid through an identity proxy over a
 * ListModel. Only two things change: the party column shows the party's name from
 * DocumentList::partyName, and rows with a negative amount get the refund colour. replace puts a
 * new ListModel in place after the list has built its new query.
 */
#include "documents/document_list_model.h"

#include "db/list_table.h"
#include "global/colors.h"

DocumentListModel::DocumentListModel(DocumentList &list, QObject *parent)
    : QIdentityProxyModel(parent), list_(list), model_(std::make_unique<ListModel>(list.query())),
      partyColumn_(list.query().columnOf(list.kind().partyColumn)),
      amountColumn_(list.query().columnOf(list.kind().amountField))
{
    model_->setBatchSize(100);
    setSourceModel(model_.get());
}

DocumentListModel::~DocumentListModel()
{
    // Detaches the source before model_ is destroyed, so the proxy never keeps a deleted model.
    setSourceModel(nullptr);
}

void DocumentListModel::open()
{
    model_->open();
}

void DocumentListModel::replace(std::unique_ptr<ListQuery> old)
{
    auto model = std::make_unique<ListModel>(list_.query());
    // The new model keeps the batch size of the model it replaces.
    model->setBatchSize(model_->batchSize());
    setSourceModel(model.get());
    model_ = std::move(model); // the old model went before the query it showed
    old.reset();
    model_->open();
}

int DocumentListModel::rowOf(qint64 idFact)
{
    // a jump far down the list reads in larger steps
    const int batch = model_->batchSize();
    model_->setBatchSize(2000);
    const int row = FindRowByKey(*model_, 0, idFact);
    model_->setBatchSize(batch);
    return row;
}

qint64 DocumentListModel::idFact(int row) const
{
    // Column 0 is ID_FACT in both kinds. A row outside the loaded rows gives -1.
    return row >= 0 && row < model_->rowCount() ? model_->query().integer(row, 0) : -1;
}

QVariant DocumentListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const ListQuery &q = model_->query();
    if (role == Qt::DisplayRole && index.column() == partyColumn_)
        return list_.partyName(q.text(index.row(), partyColumn_));
    if (role == Qt::BackgroundRole && q.money(index.row(), amountColumn_) < Money())
        return FromTColor(kRefundColour);
    return QIdentityProxyModel::data(index, role);
}
