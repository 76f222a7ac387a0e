#pragma once
// A shop database for the checkout tests: a data module on a fresh copy of the
// template, a direct connection to fill it and read back what a sale wrote,
// articles with stock, loyalty customers, and a ticket built as the till
// builds it.

#include "checkout/receipt_output.h"
#include "checkout/sale_recorder.h"
#include "counter/ticket_model.h"
#include "db/dm.h"
#include "db/firebird/fb.h"
#include "fixtures/amounts.h"
#include "fixtures/direct_db.h"
#include "fixtures/scripted_responder.h"
#include "fixtures/shop.h"
#include "fixtures/template_db.h"
#include "fixtures/waits.h"
#include "global/identity.h"
#include "global/settings.h"
#include "platform/server_clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

// Receipts kept in memory: nothing reaches a printer, no preview waits.
class RecordingOutput : public ReceiptOutput {
public:
    bool printer = true;
    bool refuse = false;
    std::vector<ReportDocument> printed;
    std::vector<ReportDocument> previewed;

    bool hasPrinter() const override { return printer; }
    bool print(const ReportDocument &doc, QString *error) override
    {
        if (refuse) {
            *error = QStringLiteral("L'imprimante refuse l'impression.");
            return false;
        }
        printed.push_back(doc);
        return true;
    }
    void preview(const ReportDocument &doc, IniFile &, QWidget *) override { previewed.push_back(doc); }
    int count() const { return int(printed.size() + previewed.size()); }
};

// The connection lost while a sale's commit is on its way, once: after the
// commit reached the server (`reached`), or before it did.
class CutCommitRecorder : public SaleRecorder {
public:
    CutCommitRecorder(TDM &dm, const Identity &id, const ServerClock &clock, LoyaltyRules rules, bool reached)
        : SaleRecorder(dm, id, clock, QStringLiteral("C01"), rules), reached_(reached)
    {
    }

protected:
    void commitSale(fb::UnitOfWork &sale) override
    {
        if (std::exchange(cut_, false)) {
            if (reached_)
                SaleRecorder::commitSale(sale);
            throw fb::CommitInDoubt(QStringLiteral("Error writing data to the connection."), -902, 335544727);
        }
        SaleRecorder::commitSale(sale);
    }

private:
    bool reached_;
    bool cut_ = true;
};

class ShopTest : public ::testing::Test {
public: // the cases of a table act on the fixture
    ShopTest() : db(file.path())
    {
        clock.start(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)));
        settings.load(IniFile());
        settings.duree = 0;
    }

    void connectModule()
    {
        dm = std::make_unique<TDM>(LocalValues(file.path(), file.folder()), identity,
                                   QStringLiteral("SUPERETTE EL BARAKA"));
        ASSERT_TRUE(dm->ConnectDatabase()) << responder.texts().join(u'|').toStdString();
        responder.clear();
    }

    // id, code, designation, P_VENTE, stock; VAT and PV2 on demand; P_HA the price cut to whole Dinars
    void article(int id, const char *code, const char *desig, const char *price, const char *stock = "100",
                 const char *vat = "0", const char *pv2 = nullptr)
    {
        InsertArticle(db, {.id = id,
                           .code = code,
                           .designation = desig,
                           .price = M(price),
                           .vat = M(vat),
                           .purchase = M(price).truncated(0),
                           .stock = M(stock),
                           .pv2 = pv2 ? std::optional(M(pv2)) : std::nullopt});
    }
    // NB_POINT NULL when `points` is null
    void customer(int id, const char *card, const char *name, const char *points, int category = 0)
    {
        auto st = db.c.prepare(QStringLiteral(
            "INSERT INTO FCL (ID_CLIENT, NOM, CODE_B, NB_POINT, ID_CAT) VALUES (:ID, :NOM, :CB, :PTS, :CAT)"));
        st->setInt(QStringLiteral("ID"), id)
            .setString(QStringLiteral("NOM"), QString::fromUtf8(name))
            .setString(QStringLiteral("CB"), QString::fromUtf8(card))
            .setInt(QStringLiteral("CAT"), category);
        if (points)
            st->setMoney(QStringLiteral("PTS"), M(points));
        else
            st->setNull(QStringLiteral("PTS"));
        st->execute();
        db.c.commit();
    }
    // An earlier ticket of a customer (for the points rebuilt from the takings).
    void pastTicket(int idFact, int client, const char *esp, const char *chq, const char *rem, QDate day)
    {
        auto st = db.c.prepare(QStringLiteral("INSERT INTO FENT_CS (ID_FACT, ID_CLIENT, DFACT, MT_ESP, MT_CHQ, "
                                              "MT_REM, ORIGINE) VALUES (:F, :C, :D, :E, :Q, :R, '0')"));
        st->setInt(QStringLiteral("F"), idFact)
            .setString(QStringLiteral("C"), QString::number(client))
            .setDate(QStringLiteral("D"), day)
            .setMoney(QStringLiteral("E"), M(esp))
            .setMoney(QStringLiteral("Q"), M(chq))
            .setMoney(QStringLiteral("R"), M(rem));
        st->execute();
        db.c.commit();
    }

    // Adds a line on top of the ticket as the till does (the price already VAT-inclusive).
    void line(int idArt, const char *desig, const char *qty, const char *unit, bool promo = false)
    {
        TicketLine l;
        l.idArt = idArt;
        l.designation = QString::fromUtf8(desig);
        l.quantity = M(qty);
        l.unitPrice = M(unit);
        l.purchasePrice = M(unit).truncated(0);
        l.promo = promo;
        l.recomputeTotal();
        ticket.modify([&](Ticket &t) { t.addOnTop(l); });
    }

    // The shop as before the till's first sale: no ticket, no bonus, 100 of every
    // article in stock. Customers' past tickets (numbered from 900) stay.
    void clearSales()
    {
        db.execAll({QStringLiteral("DELETE FROM T_BONUS"), QStringLiteral("DELETE FROM FDET_CS"),
                    QStringLiteral("DELETE FROM FENT_CS WHERE ID_FACT < 900"),
                    QStringLiteral("UPDATE FART SET QT_ST = 100")});
    }

    Money stock(int idArt) { return db.money(QStringLiteral("SELECT QT_ST FROM FART WHERE ID_ART=%1").arg(idArt)); }
    qint64 sales() { return db.count(QStringLiteral("FENT_CS")); }
    qint64 saleLines() { return db.count(QStringLiteral("FDET_CS")); }
    Money points(int client)
    {
        return db.money(QStringLiteral("SELECT NB_POINT FROM FCL WHERE ID_CLIENT=%1").arg(client));
    }

    ScriptedResponder responder;
    TestDatabase file;
    DirectDb db;
    Identity identity = VendorSamia(1);
    ServerClock clock;
    TiloSettings settings;
    IniFile ini;
    TicketModel ticket;
    std::unique_ptr<TDM> dm;
};
