#pragma once
// The rules of the shop identity window (TfrmDossier), without widgets: the
// single FDOS row, the wilaya list, the check of the stamp-duty formula and
// the UPDATE, one unit of work ended by CommitOrRestore.

#include <QString>

#include <optional>
#include <vector>

class TDM;
struct Identity;

struct ShopRecord {
    QString statut, activite, capital, adr, ville;
    int idWil = -1; // -1: none
    QString tel, fax, email, web, rc, mf, ai, rib, nis, timbre, lib1, lib2, lib3;
};

// One text field of the window: its column, control, caption and the length
// of its column in FDOS.
struct ShopField {
    const char16_t *column;
    const char16_t *objectName;
    const char16_t *caption;
    int maxLength;
    QString ShopRecord::*member;
};
// In the order of the window (the wilaya between "Ville" and "Tél.").
const std::vector<ShopField> &ShopFields();

struct Wilaya {
    int id = -1;
    QString shown; // "CODE - LIBELLE"
};

// The formula names only TTC, HT and TVA, and evaluates with HT = 2500.00
// and TVA = 425.00. An empty formula is valid.
bool StampFormulaValid(const QString &formula);
inline const QString kStampFormulaRefused =
    QStringLiteral("La formule de calcul du timbre est incorrecte ! \rVeuillez la revoir SVP");

class ShopFile {
public:
    ShopFile(TDM &dm, const Identity &identity);

    // The vendor's right to write "mnInfosMagasin", taken when the window is shown.
    void readWriteRight();
    bool canWrite() const { return canWrite_; }
    // DenyWrite() without the right (throws SilentAbort).
    void requireWrite() const;

    // "SELECT FIRST 1 * FROM FDOS"; nothing when the table has no row.
    std::optional<ShopRecord> load();
    // FWIL by code.
    std::vector<Wilaya> wilayas();

    enum class Outcome {
        Saved,
        Refused, // the formula: the vendor was told
        Failed,  // the UPDATE or its commit: reported by CommitOrRestore, nothing written
    };
    // Trims the formula and the free lines of `record` (the window shows what
    // is stored) and writes every row of FDOS, STATUT being the shop's name.
    Outcome save(ShopRecord &record);

    static QString updateSql();

private:
    TDM &dm_;
    const Identity &identity_;
    bool canWrite_ = false;
};
