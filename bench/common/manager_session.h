#pragma once
// The program's side of a benchmark: the manager, who holds every right,
// logged in on a shop through one data module.

#include "db/dm.h"
#include "global/identity.h"
#include "global/ini_file.h"
#include "global/settings.h"

#include <memory>
#include <stdexcept>

struct ManagerSession {
    Identity identity;
    TiloSettings settings;
    IniFile ini;
    std::unique_ptr<TDM> dm;

    explicit ManagerSession(const QString &shop)
    {
        identity.idVendor = 1;
        identity.userId = QStringLiteral("MANAGER");
        identity.role = Role::Manager;
        settings.load(IniFile());
        DbConnectionValues v;
        v.path = shop;
        dm = std::make_unique<TDM>(v, identity);
        if (!dm->ConnectDatabase())
            throw std::runtime_error("cannot connect to the shop");
    }
};
