#pragma once
// Picking a customer or a supplier from another subsystem's window (the
// ticket editor, purchases, the document filter): the caller holds one of
// these functions, which the application fills with the real list window.
// Nothing means the list was closed without a choice; callers that keep a
// number map it to -1 and an empty name.

#include <QString>

#include <functional>
#include <optional>

class QWidget;

struct PartyChoice {
    int id = -1;
    QString name;
};

// The customer list in selection mode, starting on `presetId` when it is listed.
using CustomerPicker = std::function<std::optional<PartyChoice>(QWidget *parent, int presetId)>;
// The supplier list in selection mode, starting on its first row.
using SupplierPicker = std::function<std::optional<PartyChoice>(QWidget *parent)>;
