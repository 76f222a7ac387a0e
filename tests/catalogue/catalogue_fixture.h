#pragma once
// A data module on a fresh copy of the shop database with a few articles and
// families, and messages answered by a scripted responder.

#include "db/dm_support.h"
#include "fixtures/amounts.h"
#include "fixtures/direct_db.h"
#include "platform/server_clock.h"

#include <QBuffer>
#include <QImage>

#include <initializer_list>
#include <vector>

using namespace Qt::StringLiterals;

// The bytes of a small picture in `format` ("PNG", "BMP", "JPG").
inline QByteArray PictureBytes(const char *format = "PNG", QColor colour = Qt::red)
{
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes;
}

class CatalogueTest : public DataModuleTest {
protected:
    void SetUp() override
    {
        identity_.role = Role::Manager; // every right; tests of refusals take them away
        connectModule();
        clock_.start(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
    }

    qint64 family(const QString &label)
    {
        auto st = db().c.prepare(u"INSERT INTO FFAM (ID_FAM, LIBELLE) VALUES (0, :L) RETURNING ID_FAM"_s);
        st->setString(u"L"_s, label);
        st->executeAndFetch();
        const qint64 id = st->getInt(0);
        st->close();
        db().c.commit();
        return id;
    }
    void article(int id, const QString &code, const QString &desig, const char16_t *price,
                 const QString &ref = QString(), qint64 idFam = 1)
    {
        auto st = db().c.prepare(u"INSERT INTO FART (ID_ART, CODE_B, DESIG, P_VENTE, REF, ID_FAM, QT_ST, TVA, P_HA) "
                                 u"VALUES (:ID, :CODE, :DESIG, :PV, :REF, :FAM, 10, 0, 1)"_s);
        st->setInt(u"ID"_s, id)
            .setString(u"CODE"_s, code)
            .setString(u"DESIG"_s, desig)
            .setMoney(u"PV"_s, M(price))
            .setString(u"REF"_s, ref)
            .setInt(u"FAM"_s, idFam);
        st->execute();
        db().c.commit();
    }
    qint64 count(const QString &from) { return db().count(from); }
    std::vector<qint64> ids(const QString &sql)
    {
        std::vector<qint64> out;
        auto q = db().query(sql);
        while (q->next())
            out.push_back(q->getInt(0));
        return out;
    }

    ServerClock clock_;
};
