#pragma once
// The catalogue's windows on a test database: the services they are given,
// and a driver for the modal windows they open.

#include "catalogue_fixture.h"

#include "catalogue/catalogue_services.h"
#include "global/ini_file.h"
#include "global/settings.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

// Runs `fn` on the modal window named `name` once it is up (it may open the next one).
inline void WhenModal(const QString &name, std::function<void(QWidget *)> fn, int tries = 3000)
{
    QTimer::singleShot(1, [=] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->objectName() == name && w->isVisible()) {
            fn(w);
            return;
        }
        if (tries > 0)
            WhenModal(name, fn, tries - 1);
        else
            ADD_FAILURE() << "no modal window " << name.toStdString();
    });
}

class CatalogueWindowTest : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        settings_.load(IniFile());
        ini_.setPath(home_.file(u"TILO.INI"_s));
        services_ = std::make_unique<CatalogueServices>(
            CatalogueServices{*dm_, identity_, settings_, ini_, clock_, home_.path(), u"Tilo 0.1.0.1"_s});
    }
    QString pictureFile(const QString &name, const QByteArray &bytes = PictureBytes())
    {
        QFile f(home_.file(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }

    TestDir home_;
    TiloSettings settings_;
    IniFile ini_;
    std::unique_ptr<CatalogueServices> services_;
};
